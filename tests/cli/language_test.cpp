// SPDX-License-Identifier: GPL-3.0-or-later
// The tool speaks the user's language: under a Chinese locale its messages, summaries and help
// are in Chinese, in the window's words; under any other, English; and what it prints for
// scripts is the same in every locale. Each run gets no environment but PATH and the variables
// the case names.

#include "support/run_tool.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

using testsupport::Result;
using testsupport::TempDir;

constexpr const char* chinese = "LANG=zh_CN.UTF-8";
constexpr const char* english = "LANG=C.UTF-8";

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class LanguageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The locales come from Debian's locales-all; without them every run would be English
        // and the Chinese cases would fail for a reason that is not the tool's.
        std::FILE* pipe = ::popen("locale -a", "r");
        std::string all;
        for (int c; pipe != nullptr && (c = std::fgetc(pipe)) != EOF;) {
            all += static_cast<char>(c);
        }
        if (pipe != nullptr) {
            ::pclose(pipe);
        }
        localesthere = has(all, "zh_CN.utf8") && has(all, "zh_TW.utf8") && has(all, "en_US.utf8");
    }
    void SetUp() override {
        ASSERT_TRUE(localesthere) << "zh_CN.UTF-8, zh_TW.UTF-8 or en_US.UTF-8 is not a locale "
                                     "here: scripts/setup.sh --tests installs locales-all";
    }
    Result run(const std::string& environment, const std::string& args,
               const std::string& input = "") {
        return testsupport::runtoolin(dir, environment, OPENING_BOOK_EXE, args, input);
    }
    void book(const std::string& name, const std::string& text) {
        ASSERT_EQ(run(english, "import --force - " + name, text).status, 0);
    }

    static inline bool localesthere = false;
    TempDir dir;
};

struct Failure {
    const char* args;
    const char* input;
    int status;
    const char* says;  // all of standard error under zh_CN.UTF-8
};

// Failures and a summary in Chinese, whole: the file layer's words, a text's fault, a damaged
// book's fault with its byte, a usage error with the command's own usage, a file that is not a
// book left as it is, a writing command's summary; the same runs in English unchanged.
TEST_F(LanguageTest, MessagesInChinese) {
    // The one-line book h8 i9 with its second packed point made 240.
    std::ofstream(dir / "damaged.lib", std::ios::binary)
        << std::string("\x01\x30\x3f\x04\x03\x72\xf3\x04", 8);
    std::ofstream(dir / "game.psq") << "Piskvorky 15x15, 0:0, 0\n8,8\n";
    const Failure cases[] = {
        {"count missing.lib", "", 1, "opening-book：无法打开“missing.lib”：文件或文件夹不存在\n"},
        {"import -", "h8:50 x9\n", 1,
         "opening-book：标准输入，第 1 行：“x9”中的点有误（列 a..o，行 "
         "1..15）；没有写入任何内容\n"},
        {"check damaged.lib", "", 1,
         "opening-book：“damaged.lib”已损坏：第 7 字节（第 1 条记录，第 2 手）：坐标值 240 "
         "不是棋盘上"
         "的点\n"},
        {"import --score 300 -", "", 2,
         "opening-book：--score 需要 0 到 255 之间的评分，而不是“300”\n"
         "用法：opening-book import [--add [--prefer source|book]] [--force] [--format "
         "text|renlib|sgf|psq] [--score N] [--depth N] {SOURCE [FILE] | SOURCE... --into FILE}\n"
         "（opening-book help import 说明这个命令）\n"},
        {"import - game.psq", "h8\n", 1,
         "opening-book：“game.psq”是一份 Piskvork 棋谱，不是定式库；什么都没有写入（要把两者都导入"
         "一个定式库：opening-book import --add - game.psq --into Opening.lib；import --force "
         "会先把它另存为新名字，再写入定式库）\n"},
        {"import - book.lib", "h8:50 i9\n", 0,
         "opening-book：已把标准输入（文本）导入“book.lib”（3 个节点）：2 个新着法，其中 1 "
         "个带有文本"
         "中的评分，1 个评分为 50\n"},
    };
    for (const Failure& c : cases) {
        const Result zh = run(chinese, c.args, c.input);
        EXPECT_EQ(zh.status, c.status) << c.args;
        EXPECT_EQ(zh.err, c.says) << c.args;
        std::filesystem::remove(dir / "book.lib");
        const Result en = run(english, c.args, c.input);
        EXPECT_EQ(en.status, c.status) << c.args;
        EXPECT_TRUE(en.err.starts_with("opening-book: ")) << en.err;
        EXPECT_EQ(en.err.find("定式库"), std::string::npos) << en.err;
        std::filesystem::remove(dir / "book.lib");
    }
    EXPECT_EQ(run(english, "count missing.lib").err,
              "opening-book: cannot open \"missing.lib\": No such file or directory\n");
}

// The help in Chinese: the general usage with every command's line, a command's own help with
// its details; the synopses (the command line itself) as in English.
// Salvage's report, the library's words for each dropped record and skipped stretch, in Chinese
// as a whole; in English the same report as ever.
TEST_F(LanguageTest, SalvageReportInChinese) {
    book("book.lib", "h8:50 i9:55 j10:60 g7:40\nh8:50 i9:55 j10:60 k11:45\n"
                     "h8:50 i9:55 g9:52 f10:48 e11:47\nh8:50 i9:55 g9:52 h10:51\n"
                     "h8:50 i9:55 h10:53\nh8:50 g9:48 f10:52\nh8:50 g9:48 i7:46 j6:44\n"
                     "h8:50 g9:48 i7:46 g7:43\nh8:50 g8:51 f8:53\nh8:50 g8:51 g9:49 f10:50\n"
                     "h8:50 h9:47 h10:45\nh8:50 h9:47 g10:44 f11:42\n");
    std::vector<std::uint8_t> damaged = testsupport::readbytes(dir / "book.lib");
    ASSERT_EQ(damaged.size(), 116u);
    damaged[99] ^= 0x80;  // record 9's second packed point: not a cell
    testsupport::writebytes(dir / "damaged.lib", damaged);

    const Result zh = run(chinese, "salvage damaged.lib zh.lib");
    ASSERT_EQ(zh.status, 0) << zh.err;
    const std::string nearby =
        "：读取完好，但它紧挨在受损的字节之前，受损处可能始于它的内部；这条线路放进了存疑库，"
        "或已在保留的线路中\n";
    EXPECT_EQ(zh.out, "“damaged.lib”：116 字节，按半长 58 读取\n"
                      "完整保留了 8 条记录\n"
                      "丢弃或截短了 4 条记录：\n"
                      "  第 6 条记录（第 84 字节）" +
                          nearby + "  第 7 条记录（第 88 字节）" + nearby +
                          "  第 8 条记录（第 93 字节）" + nearby +
                          "  第 9 条记录（第 98 字节）：坐标值 239（第 100 字节）不是棋盘上的点；"
                          "从第 102 字节起继续读取；它的第一步放进了存疑库，或已在保留的线路中\n"
                          "跳过了 1 段：\n"
                          "  第 41..43 字节及第 99..101 字节：这里没有能对齐的一串记录\n");
    EXPECT_EQ(zh.err, "opening-book：已写入“zh.lib”：18 个节点、8 条线路\n"
                      "opening-book：已写入“zh.unsure.lib”：7 个节点、3 条线路，"
                      "均已读出但无法担保（其中可能含有受损的内容）\n");

    const Result en = run(english, "salvage damaged.lib en.lib");
    ASSERT_EQ(en.status, 0) << en.err;
    EXPECT_TRUE(has(en.out,
                    "  record 9 at byte 98: packed point 239 at byte 100 is not a board "
                    "cell; reading went on at byte 102; its first move is in the unsure book or "
                    "among the lines kept\n"))
        << en.out;
    EXPECT_TRUE(has(en.out, "  bytes 41..43 and 99..101: no run of records frames here\n"))
        << en.out;
    EXPECT_EQ(testsupport::readbytes(dir / "zh.lib"), testsupport::readbytes(dir / "en.lib"));
}

TEST_F(LanguageTest, HelpInChinese) {
    const Result general = run(chinese, "--help");
    EXPECT_EQ(general.status, 0);
    EXPECT_TRUE(general.out.starts_with("用法：opening-book COMMAND [ARGS]\n")) << general.out;
    for (const char* line : {"  dump [--notes] [FILE]           "
                             "输出定式库的每条线路，每行一条，着法写成 h8:50 的样子\n",
                             "FILE 默认为工作目录中的 Opening.lib。", "退出状态：0 成功"}) {
        EXPECT_TRUE(has(general.out, line)) << line << "\n" << general.out;
    }
    EXPECT_FALSE(has(general.out, "print every line of the book")) << general.out;

    const Result import = run(chinese, "import --help");
    EXPECT_EQ(import.status, 0);
    EXPECT_TRUE(import.out.starts_with("用法：opening-book import [--add [--prefer source|book]] "
                                       "[--force] [--format text|renlib|sgf|psq] [--score N] "
                                       "[--depth N] {SOURCE [FILE] | SOURCE... --into FILE}\n\n把 SOURCE（文本、RenLib、SGF、psq）的线路写成"
                                       "定式库 FILE，或加入其中\n\n"))
        << import.out;
    EXPECT_TRUE(has(import.out, "用 --add 时，这些线路加入定式库 FILE 原有的线路")) << import.out;
    EXPECT_EQ(run(chinese, "help import").out, import.out);
}

struct Locale {
    const char* environment;
    bool chinese;
};

// LC_ALL, LC_MESSAGES, LANG and LANGUAGE choose as in every gettext program: LC_ALL over
// LC_MESSAGES over LANG, LANGUAGE first when the locale is not C; any Chinese locale gets the
// catalog (zh_TW too, in the window's simplified characters); every other language, English.
TEST_F(LanguageTest, TheLocaleChooses) {
    const Locale cases[] = {
        {"LANG=zh_CN.UTF-8", true},
        {"LANG=en_US.UTF-8 LC_ALL=zh_CN.UTF-8", true},
        {"LANG=en_US.UTF-8 LC_MESSAGES=zh_CN.UTF-8", true},
        {"LANG=en_US.UTF-8 LANGUAGE=zh_CN:en", true},
        {"LANG=zh_TW.UTF-8", true},
        {"LANG=zh_CN.UTF-8 LC_MESSAGES=en_US.UTF-8", false},
        {"LANG=zh_CN.UTF-8 LC_ALL=C", false},
        {"LANG=zh_CN.UTF-8 LANGUAGE=en", false},
        {"LANG=de_DE.UTF-8", false},
        {"LANGUAGE=zh_CN", false},  // the C locale: gettext leaves LANGUAGE aside
        {"", false},
    };
    for (const Locale& c : cases) {
        const Result r = run(c.environment, "count missing.lib");
        EXPECT_EQ(r.status, 1) << c.environment;
        EXPECT_EQ(r.err,
                  c.chinese
                      ? "opening-book：无法打开“missing.lib”：文件或文件夹不存在\n"
                      : "opening-book: cannot open \"missing.lib\": No such file or directory\n")
            << c.environment;
    }
}

// What scripts read is the same in both languages, byte for byte and with the same status:
// dump, count, stats --json, positions (also --symmetric), find, diff's rows, merge --conflicts'
// rows, and every export's file; meanwhile the summaries on standard error are in Chinese.
TEST_F(LanguageTest, ScriptOutputIsTheSameInEveryLanguage) {
    // h8 i9 j10 and j10 i9 h8 reach one position; h8 g9 is h8 i9 mirrored.
    book("a.lib", "h8:50 i9:60 j10:70 k11:40\nj10:70 i9:60 h8:55\nh8:50 g9:30\n");
    book("b.lib", "h8:50 i9:65 j10:70\nh8:50 g7:20\n");
    for (const char* args :
         {"dump a.lib", "count a.lib", "stats --json a.lib", "positions a.lib",
          "positions --symmetric a.lib", "find 'j10 i9 h8' a.lib", "find --symmetric 'h8 g9' a.lib",
          "diff a.lib b.lib", "merge --conflicts --force merged.lib a.lib b.lib"}) {
        const Result en = run(english, args);
        const Result zh = run(chinese, args);
        EXPECT_EQ(zh.status, en.status) << args;
        EXPECT_EQ(zh.out, en.out) << args;
        EXPECT_FALSE(en.out.empty()) << args;
    }
    EXPECT_TRUE(
        has(run(chinese, "positions a.lib").err, "opening-book：1 个局面可由不止一种着法顺序到达"))
        << run(chinese, "positions a.lib").err;
    EXPECT_TRUE(
        has(run(chinese, "merge --force merged.lib a.lib b.lib").err, "已把 2 个定式库合并为"));

    for (const char* format : {"text", "renlib", "sgf"}) {
        const std::string as = std::string(" --format ") + format + " ";
        ASSERT_EQ(run(english, "export" + as + "en.out a.lib").status, 0) << format;
        const Result zh = run(chinese, "export" + as + "zh.out a.lib");
        ASSERT_EQ(zh.status, 0) << format;
        EXPECT_TRUE(zh.err.starts_with("opening-book：已把“a.lib”（")) << zh.err;
        EXPECT_EQ(testsupport::readbytes(dir / "zh.out"), testsupport::readbytes(dir / "en.out"))
            << format;
        std::filesystem::remove(dir / "en.out");
        std::filesystem::remove(dir / "zh.out");
    }
}

// --version: the project's version in the first line, the same in every language, then the
// licence in the user's.
TEST_F(LanguageTest, Version) {
    const Result en = run(english, "--version");
    EXPECT_EQ(en.status, 0);
    EXPECT_TRUE(en.out.starts_with("opening-book " OPENING_VERSION "\nCopyright (C) ")) << en.out;
    EXPECT_TRUE(has(en.out, "License GPLv3+: GNU GPL version 3 or later")) << en.out;
    const Result zh = run(chinese, "--version");
    EXPECT_TRUE(zh.out.starts_with("opening-book " OPENING_VERSION "\n版权所有 (C) ")) << zh.out;
    EXPECT_TRUE(has(zh.out, "许可证 GPLv3+：GNU GPL 第 3 版或更新的版本")) << zh.out;
}

}  // namespace
