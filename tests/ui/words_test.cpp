// SPDX-License-Identifier: GPL-3.0-or-later
// The window's words, whole: each message for a table of cases, exactly as the window shows it.
// CTest runs this in more than one locale; the window is simplified Chinese in every one.

#include "library/disk/failure.h"
#include "library/engine/gomocup.h"
#include "library/exchange/source_read.h"
#include "ui/messages.h"
#include "ui/words.h"

#include <QtTest>

#include <cerrno>
#include <csignal>
#include <fstream>
#include <functional>
#include <optional>

namespace {

using library::Failure;
using Kind = Failure::Kind;
using Action = Failure::Action;

// Builds a failure with the same details whatever the kind, so a row chooses its sentence by kind
// alone. Each message takes the fields it needs: Kind::toolarge prints size, Kind::notafile names
// type, Kind::danglinglink shows target, and the remaining fields leave no trace in the words. A
// change to a value here changes the expected words of many rows at once.
Failure failure(Kind kind) {
    Failure f;
    f.kind = kind;
    // Some messages print this path whole, others cut it into folder and name: Kind::inway says
    // “/books” and “friend.lib” apart. The path therefore needs a folder part as well as a file
    // name.
    f.file = "/books/friend.lib";
    f.action = Action::open;
    // The reason told by the kinds that quote a system error. Kind::keep and the unreadable engine
    // setting both turn it into “文件或文件夹不存在”.
    f.error = std::make_error_code(std::errc::no_such_file_or_directory);
    // Has two roles, by kind: for Kind::danglinglink it is where the link points, for Kind::keep
    // it is the book that was to be copied, with file as the name of the copy.
    f.target = "/books/main.lib";
    // Read by the messages about something that is not a regular file: a fifo comes out as “命名管道”.
    // The row about a folder as engine setting overwrites it with a directory.
    f.type = library::FileType::fifo;
    // Above the 268435456 bytes that the expected words give as the most that is read, so the
    // sentence about a book too large holds for its own number.
    f.size = 300000000;
    return f;
}

// Makes a failure of one file operation through the library's own function. The argument order
// differs from the library's: here the errno number comes second and the file last, so that a row
// about the book itself can leave the file out. Other files under /books, such as Openin.dec,
// bring sentences about the folder or the temporary file instead of naming the path.
Failure filefailure(Action action, int error, const char* file = "/books/friend.lib") {
    // The library turns the errno number into the failure's error, which the words then explain:
    // ENOSPC with Action::write reads “无法写入…：磁盘空间不足”.
    return library::filefailure(action, file, error);
}

// A damaged book with its place in the file. A zero record or move leaves that part of the place
// out: record 2 with move 0 reads “（第 2 条记录）”, record 3 with move 7 reads “（第 3 条记录，第 7 手）”, and
// record 0 gives no brackets at all. What value means depends on the kind: 240 is a coordinate for
// badpoint, 9 the number of moves for runsintofiller.
Failure damaged(library::BookFault::Kind kind, std::size_t record, int move, int value) {
    Failure f = failure(Kind::damaged);
    // The second member is the byte offset, the same for all damaged rows, and the words print it
    // unchanged as “第 17 字节”.
    f.fault = library::BookFault{kind, 17, record, move, value};
    return f;
}

// Builds an engine command fault with the parts for several kinds filled in together; kind decides
// which is read. CK::setting uses failure, CK::unsplit uses command and split, CK::badsetting uses
// bad. Rows that need another variant take this one and overwrite a member or two before asking
// for the words.
library::engine::CommandFault commandfault(library::engine::CommandFault::Kind kind) {
    library::engine::CommandFault f;
    f.kind = kind;
    // Kind::file makes the message explain the error code, here the missing file that failure()
    // sets. With Kind::notafile the same message speaks of the file's type instead.
    f.failure = failure(Kind::file);
    // Replaces the book path from failure(), as the failure is now about reading the engine's
    // setting file and the words show this path.
    f.failure.file = "/config/opening-editor/engine";
    // Decides how the words say where the command came from. For a setting the path in
    // command.setting is named too; the rows that change this to environment or option get “环境变量
    // OPENING_ENGINE” or “命令行” and no path.
    f.command.from = library::engine::EngineCommand::From::setting;
    f.command.text = "pbrain 'x";
    f.command.setting = "/config/opening-editor/engine";
    // The place is counted from one: in the text pbrain 'x the program takes characters 1 to 6,
    // the space is 7 and the open quote is 8. It has to agree with command.text, or the row would
    // describe a quote that is not there.
    f.split = {library::engine::SplitFault::Kind::openquote, '\'', 8};
    // Line number, key and value of the refused setting. The key picks what the value should have
    // been: time gives a range of milliseconds, nodes a range of node counts, rule a list of
    // names.
    f.bad = {3, "time", "fast"};
    return f;
}

// Builds a fault in finding or starting the engine's program. PK::notonpath tells the name as it
// was looked up, the other kinds the path in program, so both are filled in.
library::engine::ProgramFault programfault(library::engine::ProgramFault::Kind kind) {
    library::engine::ProgramFault f;
    f.kind = kind;
    f.name = "pbrain";
    f.program = "/opt/pbrain";
    // Explained for PK::unreachable, where EACCES reads “没有权限”. The other kinds have a sentence of
    // their own that quotes no system error.
    f.error = EACCES;
    // Named for PK::notregular, as “套接字”. PK::folder says “文件夹” with this same socket type, so
    // there the kind decides and not this field.
    f.type = library::FileType::socket;
    return f;
}

// A conversation that broke the protocol with the lines the engine printed, under the rule.
library::engine::Conversation talk(std::initializer_list<const char*> lines, bool ask = false,
                                   std::optional<core::Rule> rule = std::nullopt) {
    // The rule goes into the limits before the conversation is made from them, because it changes
    // the dialogue: with a rule, an INFO rule step follows the engine's name, and a line fed at
    // that point is judged as the answer to it.
    library::engine::Limits limits;
    limits.rule = rule;
    // The conversation is driven by hand, with no process behind it: begin() starts it and feed()
    // hands it lines as if the engine had printed them. The place of a line in the sequence
    // decides its meaning, so “ERROR no” refuses START 15 as the first line and the position once
    // one has been asked.
    library::engine::Conversation c{limits};
    (void)c.begin();
    auto line = lines.begin();
    // With ask set, the opening is played through first, so the caller's lines are answers to a
    // position. Without it the caller's lines start at the answer to START 15, and a row that
    // wants to get further must give the opening itself.
    if (ask) {
        // The answer to START 15. Any other text here is the fault that the row “protocol, not OK”
        // shows.
        c.feed("OK");
        // The answer to ABOUT, which ends the opening when no rule is set, so that a position can
        // be asked next.
        c.feed("name=\"fake\"");
        // One stone at cell 112, which is 7 * 15 + 7, or h8 in the window's words. The engine's
        // own name for that point is 7,7, so the row that answers “7,7” gets “这个点上已经有棋子”, while
        // 7,8 and 7,9 are free.
        const std::uint8_t cells[] = {112};
        (void)c.ask(cells);
    }
    // Lines are fed in the order given, and in these rows the last one breaks the protocol. For
    // {"7,8", "7,9"} the first is a good answer and the second makes it one answer too many.
    for (; line != lines.end(); ++line) {
        c.feed(*line);
    }
    // The conversation is handed over as it stands after the last line; ui::engineprotocol() words
    // the fault from what it has recorded.
    return c;
}

// The result of reading a RenLib file, filled in by hand so that no such file is needed. It gives
// “source added” a part of the message for each kind of loss: things not kept, moves without a
// score, and lines that ended early.
library::SourceRead renlibread() {
    library::SourceRead s;
    s.kind = library::SourceKind::renlib;
    library::RenlibRead r;
    // The three counts that follow come out as one list under “没有保留”: 3 comments, 2 marks and 1
    // board text, each with its own measure word, so a swapped pair would show.
    r.comments = 3;
    r.marks = 2;
    r.boardtexts = 1;
    // A pass is among the reasons given for a line that ended early; the number in that sentence
    // is not this one but the 4 moves in below.
    r.passes = 1;
    r.below = 4;
    // The words count these entries and do not show them: two entries read “原文件中 2 手没有评分”,
    // whatever the values in the list.
    r.defaultednodes = {5, 6};
    // kind and read are set as a pair. The same member takes a RenlibRead here and an SgfRead in
    // sgfread(), so one of them must not be changed without the other.
    s.read = r;
    return s;
}

// The SGF counterpart of renlibread(), with the other losses left at their defaults. The words of
// “source made” then name 1 comment and 2 V[] values and have no sentence about missing scores or
// lines cut short.
library::SourceRead sgfread() {
    library::SourceRead s;
    s.kind = library::SourceKind::sgf;
    library::SgfRead g;
    g.comments = 1;
    // Listed as “V[] 值”, a loss that belongs to SGF and has no place in the RenLib result.
    g.values = 2;
    s.read = g;
    return s;
}

// A text the reader refuses, read as the window reads a dropped file: the reader's words are
// the library's, in the window's language.
library::SourceRead refusedread(bool toolarge) {
    // The folder and the file go when the function returns. The result may outlive them, because
    // the row passes /books/x.txt as the name to show and the temporary path does not reach the
    // words.
    const QTemporaryDir dir;
    const std::filesystem::path file = dir.filePath(QStringLiteral("x.txt")).toStdString();
    // The stream is a temporary, so the text is written out and the file closed at the end of this
    // statement, before the reader opens it. In the line h8 is a point but x9 is not, as columns
    // end at o; that is the refusal “第 1 行：“x9”中的点有误”.
    std::ofstream(file) << "h8 x9\n";
    // The reader needs a tree to put moves in. Nothing looks at it afterwards; the row is about
    // the refusal in s.
    library::TreeBuilder builder;
    library::SourceRead s;
    (void)library::readsource(file, library::SourceKind::text, library::defaultsourcescore, builder,
                              s);
    // Set after the read, so the caller's choice is what the result carries. Both rows thus share
    // one refusal, and the difference between their words is the added advice to use opening-book
    // import --depth.
    s.toolarge = toolarge;
    return s;
}

// One row of the table: a message to ask for and the exact words it must give. The message is held
// as a function, so building the table asks for no text, and a row's words are made when that row
// is tested.
struct Said {
    // Becomes the row's tag in the test output, and can be given on the command line to run that
    // row alone.
    const char* name;
    // The functions capture by value. cases() has returned before they are called, so a capture by
    // reference to its kept, book or command values would point at variables that are gone.
    std::function<QString()> text;
    // Points at a string literal, which lasts for the whole run, so copies of a row can share it.
    // It is decoded with fromUtf8, which does not depend on the locale the test runs in.
    const char* words;  // the window's words, UTF-8
};

// Builds the whole table anew on each call. words_data() numbers the rows of one table and words()
// looks the number up in another, so the order must be the same each time and no row may depend on
// the environment. Many neighbours differ in one argument, to show what that argument changes: the
// two “merge refused” rows without a failure differ in a flag that chooses between 100
// continuations and 30000 nodes.
std::vector<Said> cases() {
    using BK = library::BookFault::Kind;
    using CK = library::engine::CommandFault::Kind;
    using PK = library::engine::ProgramFault::Kind;
    using Phase = library::engine::Conversation::Phase;
    // A copy kept because the file had changed on disk, and sound, so the words advise
    // opening-book merge directly. The variants below each copy this one and change one field, so
    // any difference in the words comes from that field.
    library::Book::Kept kept{"/books/friend.lib.kept-1", library::Book::Why::changed, true};
    library::Book::Kept unsound = kept;
    // A copy that is not a whole book cannot be merged as it is: the expected words put a salvage
    // command first, and the merge command then takes the salvaged file.
    unsound.sound = false;
    library::Book::Kept asked = kept;
    // Here the user asked for the replacement, so the words say that the old book had lines the
    // new one lacks, and give no command.
    asked.why = library::Book::Why::asked;
    library::Book::Kept neverread = kept;
    // The file on disk was never read, so the words cannot say what is in it; they point to
    // opening-book salvage and give no merge command.
    neverread.why = library::Book::Why::neverread;
    // The members are the source, the command's text and the setting file. The engine's name is
    // passed to ui::enginefailure() separately; from this value the expected words take the source
    // and the path.
    const library::engine::EngineCommand fromsetting{library::engine::EngineCommand::From::setting,
                                                     "pbrain", "/config/opening-editor/engine"};
    // A command from the environment has no setting file, so the path stays empty and the words
    // name OPENING_ENGINE in its place.
    const library::engine::EngineCommand fromenvironment{
        library::engine::EngineCommand::From::environment, "pbrain", {}};
    // The book in the window for the rows that speak of one. Messages shorten it to “friend.lib”
    // or show it whole, and both forms are pinned by the rows below.
    const std::filesystem::path book = "/books/friend.lib";
    return {
        {"damaged, one byte", [] { return ui::failuretext(damaged(BK::onebyte, 0, 0, 0)); },
         "“/books/friend.lib”已损坏：第 17 字节：只有一个字节的文件不是定式库。"},
        {"damaged, count", [] { return ui::failuretext(damaged(BK::countabove225, 2, 0, 230)); },
         "“/books/friend.lib”已损坏：第 17 字节（第 2 条记录）：记录的着法数为 "
         "230，超过棋盘能容纳的 225 手。"},
        {"damaged, point", [] { return ui::failuretext(damaged(BK::badpoint, 3, 7, 240)); },
         "“/books/friend.lib”已损坏：第 17 字节（第 3 条记录，第 7 手）：坐标值 240 "
         "不是棋盘上的点。"},
        {"damaged, filler", [] { return ui::failuretext(damaged(BK::runsintofiller, 4, 0, 9)); },
         "“/books/friend.lib”已损坏：第 17 字节（第 4 条记录）：这条 9 "
         "手的记录超出了它所在部分的范围。"},
        {"damaged, same cell", [] { return ui::failuretext(damaged(BK::samecell, 5, 2, 0)); },
         "“/books/friend.lib”已损坏：第 17 字节（第 5 条记录，第 2 "
         "手）：同一条线路在一个点上落了两次子。"},
        {"damaged, continuations",
         [] { return ui::failuretext(damaged(BK::toomanycontinuations, 6, 0, 0)); },
         "“/books/friend.lib”已损坏：第 17 字节（第 6 条记录）：一个局面的后续着法超过 100 个。"},
        {"damaged, records", [] { return ui::failuretext(damaged(BK::toomanyrecords, 7, 0, 0)); },
         "“/books/friend.lib”已损坏：第 17 字节（第 7 条记录）：定式库需要超过 30000 个树节点。"},
        {"internal", [] { return ui::failuretext(failure(Kind::internal)); },
         "无法把定式树写入“/books/friend.lib”：有线路超过了棋盘能容纳的手数。"},
        {"not a file", [] { return ui::failuretext(failure(Kind::notafile)); },
         "“/books/friend.lib”是一个命名管道，不是定式库文件。"},
        {"too large", [] { return ui::failuretext(failure(Kind::toolarge)); },
         "“/books/friend.lib”有 300000000 字节，比任何定式库都大（最多读取 268435456 字节）。"},
        {"read-only", [] { return ui::failuretext(failure(Kind::readonly)); },
         "“/books/friend.lib”是只读的（它的权限不允许写入）；没有替换。"},
        {"a link to nothing", [] { return ui::failuretext(failure(Kind::danglinglink)); },
         "“/books/friend.lib”是指向“/books/main.lib”的符号链接，但链接的目标不存在。"},
        {"memory", [] { return ui::failuretext(failure(Kind::memory)); },
         "内存不足，无法处理“/books/friend.lib”。"},
        {"keep", [] { return ui::failuretext(failure(Kind::keep)); },
         "替换之前无法先把“/books/main.lib”另存为“/books/"
         "friend.lib”：文件或文件夹不存在；没有写入任何内容。"},
        {"busy", [] { return ui::failuretext(failure(Kind::busy)); },
         "无法替换“/books/friend.lib”：另一个程序占用它所在的文件夹已超过 10 "
         "秒；没有写入任何内容。"},
        {"in the way", [] { return ui::failuretext(failure(Kind::inway)); },
         "文件夹“/"
         "books”中的“friend."
         "lib”不是本程序留下的临时文件，而写入定式库要用这个名字的临时文件：请把它移走或改名，再写"
         "入定式库。"},
        {"changed", [] { return ui::failuretext(failure(Kind::changed)); },
         "“/books/friend.lib”在读取或写入之后被改动过；没有写入任何内容。"},
        {"cannot create", [] { return ui::failuretext(filefailure(Action::create, EIO)); },
         "无法创建“/books/friend.lib”：输入输出错误（磁盘或设备出错）。"},
        {"cannot open", [] { return ui::failuretext(filefailure(Action::open, ENOENT)); },
         "无法打开“/books/friend.lib”：文件或文件夹不存在。"},
        {"cannot read", [] { return ui::failuretext(filefailure(Action::read, EIO)); },
         "无法读取“/books/friend.lib”：输入输出错误（磁盘或设备出错）。"},
        {"cannot write", [] { return ui::failuretext(filefailure(Action::write, ENOSPC)); },
         "无法写入“/books/friend.lib”：磁盘空间不足。"},
        {"cannot flush", [] { return ui::failuretext(filefailure(Action::sync, EIO)); },
         "无法把“/books/friend.lib”写入磁盘：输入输出错误（磁盘或设备出错）。"},
        {"cannot replace", [] { return ui::failuretext(filefailure(Action::rename, EXDEV)); },
         "无法替换“/books/friend.lib”：不能跨文件系统移动。"},
        {"cannot delete", [] { return ui::failuretext(filefailure(Action::remove, EBUSY)); },
         "无法删除“/books/friend.lib”：设备或资源正忙。"},
        {"folder refuses",
         [] { return ui::failuretext(filefailure(Action::create, EACCES, "/books/Openin.dec")); },
         "文件夹“/books”不允许写入：写入定式库要在这个文件夹中创建新文件，需要它的写权限。"},
        {"folder read-only",
         [] { return ui::failuretext(filefailure(Action::create, EROFS, "/books/Openin.dec")); },
         "文件夹“/books”所在的文件系统是只读的：写入定式库要在这个文件夹中创建新文件。"},
        {"folder full",
         [] { return ui::failuretext(filefailure(Action::write, ENOSPC, "/books/Openin.dec")); },
         "文件夹“/"
         "books”所在的磁盘已满（磁盘空间不足）：写入定式库要在这个文件夹中创建新文件，需要的空间和"
         "定式库一样大。"},
        {"scratch unwritten",
         [] { return ui::failuretext(filefailure(Action::write, EIO, "/books/Openin.de2")); },
         "写入定式库时无法写入文件夹“/books”中的临时文件：输入输出错误（磁盘或设备出错）。"},
        {"scratch not removed",
         [] { return ui::failuretext(filefailure(Action::remove, EIO, "/books/Opening.dec")); },
         "无法删除文件夹“/books”中写入定式库时用过的临时文件：输入输出错误（磁盘或设备出错）。"},
        {"EPERM",
         [] {
             // The explanation of a bare error code has no full stop, because other messages set
             // it inside a sentence of their own and close it there. The code is an errno number
             // in the generic category.
             return ui::systemerror({EPERM, std::generic_category()});
         },
         "不允许这样操作"},
        {"ENFILE",
         [] {
             // ENFILE is the limit of the whole system, not of this process, and the words say so
             // with “系统中”.
             return ui::systemerror({ENFILE, std::generic_category()});
         },
         "系统中打开的文件太多"},
        {"ENXIO",
         [] {
             return ui::systemerror({ENXIO, std::generic_category()});
         },
         "设备或地址不存在"},
        {"EPIPE",
         [] {
             return ui::systemerror({EPIPE, std::generic_category()});
         },
         "管道已断开"},
        {"load", [] { return ui::loadfailure(failure(Kind::memory), false); },
         "读取澜枰定式库失败。\n内存不足，无法处理“/books/friend.lib”。\n内存中的定式库保持不变。"},
        {"load at start-up", [] { return ui::loadfailure(failure(Kind::memory), true); },
         "读取澜枰定式库失败。\n内存不足，无法处理“/books/"
         "friend.lib”。\n编辑器以空的定式库启动；磁盘上的“friend."
         "lib”没有被改动。\n写入定式库时，会先把磁盘上的这个文件另存一份，不会覆盖它。"},
        {"load at start-up, no file", [] { return ui::loadfailure(failure(Kind::notafile), true); },
         "读取澜枰定式库失败。\n“/books/"
         "friend.lib”是一个命名管道，不是定式库文件。\n编辑器以空的定式库启动；磁盘上的“friend."
         "lib”没有被改动，写入定式库时也不会替换它。"},
        {"load because",
         [] { return ui::loadfailure(failure(Kind::memory), false, QStringLiteral("X")); },
         "读取澜枰定式库失败。\nX\n内存中的定式库保持不变。"},
        {"save", [book] { return ui::savefailure(failure(Kind::readonly), book); },
         "写入澜枰定式库失败。\n“/books/"
         "friend.lib”是只读的（它的权限不允许写入）；没有替换。\n原有的“friend.lib”保持不变。"},
        {"save committed",
         [book] {
             // The temporary file could not be deleted. Unlike the “save” row, this failure comes
             // from the clearing up after the book was replaced.
             Failure f = filefailure(Action::remove, EIO, "/books/Opening.dec");
             // Turns the message round: it now opens with “定式库已写入”. Without the flag it would be
             // worded as a failed save, with the old book said to be unchanged, which is untrue
             // once the replacement has been made.
             f.committed = true;
             return ui::savefailure(f, book);
         },
         "定式库已写入“friend.lib”，但清理临时文件时出错。\n无法删除文件夹“/"
         "books”中写入定式库时用过的临时文件：输入输出错误（磁盘或设备出错）。"},
        {"no folder lock", [book] { return ui::nofolderlock(book); },
         "定式库已写入“/books/"
         "friend."
         "lib”。\n这个文件夹所在的文件系统不支持文件锁（例如某些网络文件系统）：写入前已最后检查了"
         "一次磁盘上的文件，但如果另一个程序恰好在同一时刻写入它，那次改动可能察觉不到。"},
        {"kept", [kept, book] { return ui::keptcopy(kept, book); },
         "定式库已写入“friend.lib”。\n磁盘上原来的“friend."
         "lib”不是编辑器读取或写入的那一份（它在上次读取或写入之后被改动过），已先把它另存为“/"
         "books/friend.lib.kept-1”。\n要把它的着法并回定式库，可以在终端里运行：\nopening-book "
         "merge /books/friend.lib /books/friend.lib /books/friend.lib.kept-1"},
        {"kept unsound", [unsound, book] { return ui::keptcopy(unsound, book); },
         "定式库已写入“friend.lib”。\n磁盘上原来的“friend."
         "lib”不是编辑器读取或写入的那一份（它在上次读取或写入之后被改动过），而且不是完好的定式库"
         "，已先把它另存为“/books/"
         "friend.lib.kept-1”。\n要取出它能读出的着法并回定式库，可以在终端里运行：\nopening-book "
         "salvage /books/friend.lib.kept-1 /books/friend.lib.kept-1.salvaged.lib\nopening-book "
         "merge /books/friend.lib /books/friend.lib /books/friend.lib.kept-1.salvaged.lib"},
        {"kept asked", [asked, book] { return ui::keptcopy(asked, book); },
         "定式库已写入“friend.lib”。\n原来的“friend.lib”有新定式库里没有的线路，已先把它另存为“/"
         "books/friend.lib.kept-1”。"},
        {"kept never read", [neverread, book] { return ui::keptcopy(neverread, book); },
         "定式库已写入“friend.lib”。\n磁盘上原来的“friend."
         "lib”不是编辑器读取或写入的那一份（启动或读取时未能读取它），已先把它另存为“/books/"
         "friend.lib.kept-1”。\n它能读出的着法可以在终端里用 opening-book salvage 取出。"},
        {"changed question", [book] { return ui::changedquestion(book); },
         "磁盘上的“friend.lib”在编辑器上次读取或写入之后被改动过（例如另一个编辑器或 opening-book "
         "写入了它）。\n选“合并”：把磁盘上那一份里有、这里没有的着法加进来（两边都有的着法保留这里"
         "的评分），再写入；磁盘上那一份的着法都留在定式库里。\n选“覆盖”：先把磁盘上那一份另存为一"
         "个新文件（friend.lib.kept-日期-时间），再写入这里的定式库；它的着法之后可以用 "
         "opening-book merge 并回来。\n选“取消”：什么都不写入。"},
        {"merged", [book] { return ui::merged(book, 5, 0); },
         "定式库已写入“friend.lib”，并入了磁盘上那一份的 5 手新着法。"},
        {"merged, conflicts", [book] { return ui::merged(book, 5, 2); },
         "定式库已写入“friend.lib”，并入了磁盘上那一份的 5 手新着法。\n两边都有、评分不同的 2 "
         "手保留了这里的评分。"},
        {"merge refused, unsound",
         [book] {
             // Kept in a variable because ui::mergerefused() takes a pointer, which has to stay
             // valid during the call. With a failure the reason is the damaged book on disk; with
             // a null pointer, as in the next two rows, the last argument picks the reason.
             const Failure f = damaged(BK::badpoint, 3, 7, 240);
             return ui::mergerefused(book, &f, false);
         },
         "无法合并，没有写入任何内容，编辑器中的定式库保持不变。\n磁盘上的“friend."
         "lib”现在不是完好的定式库：“/books/friend.lib”已损坏：第 17 字节（第 3 条记录，第 7 "
         "手）：坐标值 240 不是棋盘上的点。\n再次写入时选“覆盖”，磁盘上那一份会先另存为新文件。"},
        {"merge refused, slots", [book] { return ui::mergerefused(book, nullptr, true); },
         "无法合并，没有写入任何内容，编辑器中的定式库保持不变。\n合并后会使一个局面的后续着法超过 "
         "100 个。\n再次写入时选“覆盖”，磁盘上那一份会先另存为新文件。"},
        {"merge refused, nodes", [book] { return ui::mergerefused(book, nullptr, false); },
         "无法合并，没有写入任何内容，编辑器中的定式库保持不变。\n合并后会需要超过 30000 "
         "个树节点。\n再次写入时选“覆盖”，磁盘上那一份会先另存为新文件。"},
        {"exit question", [book] { return ui::exitquestion(book); },
         "定式库有未写入的修改。退出前把它写入“friend.lib”吗？\n选“不写入”，这些修改会丢失。"},
        {"load question", [book] { return ui::loadquestion(book); },
         "定式库有未写入的修改。重新读取“friend."
         "lib”之前先写入吗？\n选“不写入”，这些修改会丢失，编辑器读取磁盘上的定式库。"},
        {"SIGTERM", [] { return ui::signalreason(SIGTERM); }, "收到 SIGTERM"},
        {"signal 10", [] { return ui::signalreason(SIGUSR1); }, "收到信号 10"},
        {"session", [] { return ui::sessionreason(); }, "桌面会话结束"},
        {"display", [] { return ui::displayreason(); }, "与显示服务器的连接已断开"},
        {"aside written",
         [book] {
             // Words for the terminal, not for a box: they begin with the program's name and end
             // with a line break. The reason comes from ui::sessionreason(), which has a row of
             // its own, and is set in unchanged.
             return ui::asidewritten("/books/friend.lib.unsaved-1", book, ui::sessionreason());
         },
         "opening-editor：桌面会话结束，未写入的修改已另存为“/books/"
         "friend.lib.unsaved-1”，“friend.lib”没有改动。\n"},
        {"aside failure",
         [] { return ui::asidefailure(failure(Kind::memory), ui::displayreason()); },
         "opening-editor：与显示服务器的连接已断开，无法另存未写入的修改：内存不足，无法处理“/"
         "books/friend.lib”。\n"},
        {"aside lost", [] { return ui::asidelost(ui::signalreason(SIGHUP)); },
         "opening-editor：收到 SIGHUP，未写入的修改没能另存，已丢失。\n"},
        {"no room, slots", [] { return ui::noroom(board::Press::nochildslot); },
         "这个局面已有 100 个后续着法，定式库无法再为它添加新的着法。\n棋子没有落下。"},
        {"no room, records", [] { return ui::noroom(board::Press::norecord); },
         "定式库已用满 30000 "
         "个节点，无法再添加新的着法。\n棋子没有落下。可以先删除不需要的着法，写入定式库后再重新读"
         "取。"},
        {"stale", [] { return ui::stalehistory(); },
         "定式树已不是修改记录所记的样子，无法撤销或重做，定式树没有改动。\n修改记录已清空；之后的"
         "修改会重新记录。"},
        {"settings", [] { return ui::settingsfailure(QStringLiteral("/config/x.conf")); },
         "无法把显示设置写入“/config/x.conf”，这次的设置只在本次运行中有效。"},
        {"title", [] { return ui::apptitle(); }, "澜枰定式编辑器"},
        {"picture name", [] { return ui::picturename("/tmp/out.jpg"); },
         "opening-editor：图片“/tmp/out.jpg”的名字要以 .png 或 .svg 结尾，没有写入任何文件。\n"},
        {"picture not replaced", [] { return ui::picturenotreplaced("/tmp/out.png"); },
         "opening-editor：“/tmp/out.png”已经存在，而且不是之前由 --picture "
         "写出、之后没有改动过的图片，没有被替换（--force 会先把它另存为新名字，再写入图片）。\n"},
        {"not a move", [] { return ui::notamove(QStringLiteral("z9")); },
         "opening-editor：“z9”不是棋盘上的点（列 a–o，行 1–15，例如 h8），没有写入图片。\n"},
        {"move twice", [] { return ui::movetwice(QStringLiteral("h8")); },
         "opening-editor：“h8”在着法中出现了两次，没有写入图片。\n"},
        {"picture book", [] { return ui::picturebook(QStringLiteral("WHY")); },
         "opening-editor：无法读取定式库，没有写入图片。WHY\n"},
        {"picture write", [] { return ui::picturewrite("/tmp/out.png", QStringLiteral("WHY")); },
         "opening-editor：无法写入图片“/tmp/out.png”：WHY\n"},
        {"picture kept", [] { return ui::picturekept("/tmp/out.png", "/tmp/out.png.kept-1"); },
         "opening-editor：原来的“/tmp/out.png”已另存为“/tmp/out.png.kept-1”，图片已写入“/tmp/"
         "out.png”。\n"},
        {"picture unmarked", [] { return ui::pictureunmarked("/tmp/out.png"); },
         "opening-editor：注意：“/tmp/"
         "out.png”所在的文件系统不保存扩展属性，认不出这张图片是--picture "
         "写出的；下次写到“/tmp/out.png”时要加 --force，除非图片完全相同。\n"},
        {"usage", [] { return ui::usageerror(QStringLiteral("WHY")); },
         "opening-editor：WHY。用 opening-editor --help 查看用法。\n"},
        {"book folder",
         [] {
             // The folder's path and the system error are passed apart. EACCES reads “没有权限”, and
             // the message adds that the editor did not start.
             return ui::bookfolderfailure("/home/me/x", {EACCES, std::generic_category()});
         },
         "无法使用定式库文件夹“/home/me/x”：没有权限。编辑器没有启动。"},
        {"stone tip", [] { return ui::stonetip(3, 70); }, "第 3 手　评分 70"},
        {"stone tip, above 100", [] { return ui::stonetip(3, 200); },
         "第 3 手　评分 200（定式库中的评分；评分框最多显示 100）"},
        {"continuation tip", [] { return ui::continuationtip(60, 4); },
         "后续着法　评分 60\n定式库中经过这一手的线路：4 条"},
        {"thinking", [] { return ui::enginethinking(ui::EngineThen::look); },
         "引擎思考中…（Esc 停止）"},
        {"thinking, store", [] { return ui::enginethinking(ui::EngineThen::store); },
         "引擎思考中…（答复后存入评分；Esc 停止）"},
        {"thinking, add", [] { return ui::enginethinking(ui::EngineThen::add); },
         "引擎思考中…（答复后加入它的着法；Esc 停止）"},
        {"answer", [] { return ui::engineanswer(62, std::uint8_t{112}); },
         "引擎评分 62　最佳着法 h8"},
        {"answer, no score", [] { return ui::engineanswer(std::nullopt, std::uint8_t{112}); },
         "引擎没有评分　最佳着法 h8"},
        {"answer, five", [] { return ui::engineanswer(100, std::nullopt); },
         "引擎评分 100（五连，已胜）"},
        {"answer, forbidden", [] { return ui::engineanswer(0, std::nullopt); },
         "引擎评分 0（黑方禁手，已负）"},
        {"no engine",
         [] {
             // First the setting file, then the place where the script installs the engine. The
             // folder in the mkdir line comes from the first path: /config/opening-editor/engine
             // gives /config/opening-editor. The empty lines around the commands are part of the
             // words.
             return ui::noengine("/config/opening-editor/engine",
                                 "/data/opening-editor/engines/pbrain-rapfi");
         },
         "还没有设置引擎。\nF5 请一个支持 Gomocup 协议的引擎评估当前局面。要得到一个引擎，"
         "在源代码目录里运行\n\n    scripts/get-engine.sh\n\n它编译 Rapfi 引擎并安装到"
         "“/data/opening-editor/engines/pbrain-rapfi”，编辑器不用设置就会找到它。也可以按 F6 "
         "选择别的引擎程序，或者把启动引擎的命令写入设置文件“/config/opening-editor/engine”，"
         "例如：\n\n    mkdir -p /config/opening-editor\n    echo /path/to/pbrain-rapfi > "
         "/config/opening-editor/engine\n\n或者在启动编辑器之前设置环境变量 "
         "OPENING_ENGINE。命令是程序和它的参数，不经过 shell 执行；opening-book eval "
         "用的是同一个设置。"},
        {"command, setting", [] { return ui::enginecommandfault(commandfault(CK::setting)); },
         "无法读取引擎的设置文件“/config/opening-editor/engine”：文件或文件夹不存在。"},
        {"command, setting not a file",
         [] {
             // Starts from the setting that could not be read and makes it a folder. Both kind and
             // type are needed: the kind leads to the sentence about a wrong file type, and the
             // type gives “文件夹”.
             auto f = commandfault(CK::setting);
             f.failure.kind = Kind::notafile;
             f.failure.type = library::FileType::directory;
             return ui::enginecommandfault(f);
         },
         "引擎的设置文件“/config/opening-editor/"
         "engine”是一个文件夹，不是普通文件，无法从中读取引擎的命令。"},
        {"command, unsplit", [] { return ui::enginecommandfault(commandfault(CK::unsplit)); },
         "引擎的命令“pbrain "
         "'x”（来自设置文件“/config/opening-editor/engine”）无法拆分成程序和参数：第 8 "
         "个字符处的引号（'）没有闭合。"},
        {"command, no program", [] { return ui::enginecommandfault(commandfault(CK::noprogram)); },
         "引擎的命令（来自设置文件“/config/opening-editor/engine”）没有写出程序。"},
        {"command, bad setting",
         [] { return ui::enginecommandfault(commandfault(CK::badsetting)); },
         "引擎的设置文件“/config/opening-editor/engine”第 3 行把 time 设为“fast”，而这不是 1 到 "
         "86400000 之间的毫秒数。按 F6 可以重新设置。"},
        {"command, bad nodes",
         [] {
             // The same kind of fault with another key, so that the key alone changes the range: 1
             // to 1125899906842624 nodes, which is 2 to the power 50, where time has 1 to 86400000
             // milliseconds, or 24 hours.
             auto f = commandfault(CK::badsetting);
             f.bad = {4, "nodes", "-1"};
             return ui::enginecommandfault(f);
         },
         "引擎的设置文件“/config/opening-editor/engine”第 4 行把 nodes 设为“-1”，而这不是 1 到 "
         "1125899906842624 之间的节点数。按 F6 可以重新设置。"},
        {"command, bad rule",
         [] {
             // A rule is a name, not a number, so the words list the three names allowed instead
             // of a range.
             auto f = commandfault(CK::badsetting);
             f.bad = {5, "rule", "go"};
             return ui::enginecommandfault(f);
         },
         "引擎的设置文件“/config/opening-editor/engine”第 5 行把 rule 设为“go”，而这不是 "
         "freestyle、standard 或 renju。按 F6 可以重新设置。"},
        {"command, NUL",
         [] {
             auto f = commandfault(CK::unsplit);
             // A NUL has no character to show, so the words for this kind leave out the position
             // and the quote that the fault still carries from commandfault().
             f.split.kind = library::engine::SplitFault::Kind::nul;
             // Moves the source to the environment in the same row. The setting path is still
             // filled in, and the expected words show that it is not named for this source.
             f.command.from = library::engine::EngineCommand::From::environment;
             return ui::enginecommandfault(f);
         },
         "引擎的命令“pbrain 'x”（来自环境变量 OPENING_ENGINE）无法拆分成程序和参数：其中有 NUL "
         "字节。"},
        {"command, backslash",
         [] {
             auto f = commandfault(CK::unsplit);
             // The message follows the kind given and does not look at the text again: the command
             // shown is still pbrain 'x, and the sentence speaks of the backslash at its end.
             f.split.kind = library::engine::SplitFault::Kind::backslash;
             f.command.from = library::engine::EngineCommand::From::option;
             return ui::enginecommandfault(f);
         },
         "引擎的命令“pbrain 'x”（来自命令行）无法拆分成程序和参数：它以反斜杠结尾。"},
        {"limit bad",
         [] {
             // Takes the setting file, the key, the refused value and the allowed range. The range
             // arrives as ready words, “1 到 9”, so the caller decides which limits are told.
             return ui::enginelimitbad(QStringLiteral("/c.conf"), QStringLiteral("engine/time"),
                                       QStringLiteral("x"), QStringLiteral("1 到 9"));
         },
         "设置文件“/c.conf”中“engine/time”的值“x”无效：它应当是 1 到 9 之间的整数。引擎没有启动。"},
        {"rule bad",
         [] { return ui::enginerulebad(QStringLiteral("/c.conf"), QStringLiteral("go")); },
         "设置文件“/c.conf”中“engine/rule”的值“go”无效：它应当是 freestyle、standard 或 "
         "renju。引擎没有启动。"},
        {"failure starting",
         [fromsetting] {
             // The last argument says when it went wrong. True means the engine did not start,
             // which gives one sentence with the source of the command and the reason.
             return ui::enginefailure(QStringLiteral("pbrain"), fromsetting, QStringLiteral("WHY"),
                                      true);
         },
         "无法启动引擎“pbrain”（来自设置文件“/config/opening-editor/engine”）：WHY。"},
        {"failure answering",
         [fromenvironment] {
             // False means the engine ran but gave no answer. The words then add that it was
             // stopped and that neither the position nor the book changed.
             return ui::enginefailure(QStringLiteral("pbrain"), fromenvironment,
                                      QStringLiteral("WHY"), false);
         },
         "引擎“pbrain”（来自环境变量 "
         "OPENING_ENGINE）没有给出答复：WHY。\n引擎已经停止，局面和定式库都没有改动。"},
        {"no score", [] { return ui::enginenoscore(""); },
         "引擎没有给出胜率（INFO WINRATE），所以这个局面没有引擎评分可以存入。"},
        {"no score, bad", [] { return ui::enginenoscore("1.5"); },
         "引擎给出的胜率（INFO WINRATE）是“1.5”，不在 0 到 1 "
         "之间，不是胜率，所以这个局面没有引擎评分可以存入。"},
        {"past five",
         [] {
             // The first value is the number of the move that ended the game, the second why it
             // did. Forbidden::no means it was won by a five; the cell 112 is shown as h8.
             return ui::enginepastend({9, core::Forbidden::no}, std::uint8_t{112});
         },
         "第 9 "
         "手（h8）已经连成五子，对局到此结束；之后的棋子不构成对局中的局面，所以没有请引擎评估。"},
        {"past a double three",
         [] {
             // A forbidden move ends the game as Black's loss. Move 7 fits that, as Black has the
             // odd moves; an even number here would describe a White stone.
             return ui::enginepastend({7, core::Forbidden::doublethree}, std::uint8_t{112});
         },
         "第 7 手（h8）是黑方的禁手（三三），按连珠规则黑方当即判负，对局到此结束；之后的棋子不构成"
         "对局中的局面，所以没有请引擎评估。"},
        {"past an overline",
         [] {
             // Cell 3 lies in the first row, fourth column, since 3 = 0 * 15 + 3, and reads d1.
             // Unlike h8, whose row and column are equal, it would show the two being exchanged.
             return ui::enginepastend({11, core::Forbidden::overline}, std::uint8_t{3});
         },
         "第 11 "
         "手（d1）是黑方的禁手（长连），按连珠规则黑方当即判负，对局到此结束；之后的棋子不构成"
         "对局中的局面，所以没有请引擎评估。"},
        {"won, no move", [] { return ui::enginewonnomove(false); },
         "这个局面的最后一手已经连成五子，对局已经结束，没有着法可以加入定式库。"},
        {"lost, no move", [] { return ui::enginewonnomove(true); },
         "这个局面的最后一手是黑方的禁手，按连珠规则对局已经结束，没有着法可以加入定式库。"},
        {"engine no room, slots",
         [] { return ui::enginenoroom(board::Press::nochildslot, std::uint8_t{112}); },
         "这个局面已有 100 个后续着法，定式库放不下引擎的着法 h8，没有加入。"},
        {"engine no room, records",
         [] { return ui::enginenoroom(board::Press::norecord, std::uint8_t{112}); },
         "定式库的 30000 个节点已经用完，放不下引擎的着法 "
         "h8，没有加入。可以先删除不需要的着法，写入定式库后再重新读取。"},
        {"added", [] { return ui::engineadded(std::uint8_t{112}, 62, true); },
         "加入了引擎的着法 h8，评分 62。Ctrl+Z 撤销。"},
        {"added, bar's", [] { return ui::engineadded(std::uint8_t{112}, 50, false); },
         "加入了引擎的着法 h8；引擎没有评分，用了评分条的 50。Ctrl+Z 撤销。"},
        {"followed", [] { return ui::enginefollowed(std::uint8_t{112}, 40, std::nullopt); },
         "定式库已有引擎的着法 h8，保留了它的评分 40。"},
        {"followed, engine's", [] { return ui::enginefollowed(std::uint8_t{112}, 40, 62); },
         "定式库已有引擎的着法 h8，保留了它的评分 40（引擎的评分 62）。"},
        {"dialog title", [] { return ui::enginedialogtitle(); }, "引擎设置"},
        {"dialog command", [] { return ui::enginedialogcommand(); }, "程序和参数："},
        {"dialog choose", [] { return ui::enginedialogchoose(); }, "选择程序…"},
        {"dialog choose title", [] { return ui::enginedialogchoosetitle(); }, "选择引擎程序"},
        {"dialog limit", [] { return ui::enginedialoglimit(); }, "每个局面："},
        {"dialog time", [] { return ui::enginedialogtime(); }, "思考时间（毫秒）"},
        {"dialog nodes", [] { return ui::enginedialognodes(); },
         "节点数（每个局面最多 60000 毫秒）"},
        {"dialog rule", [] { return ui::enginedialogrule(); }, "规则："},
        {"freestyle", [] { return ui::enginerulename(core::Rule::freestyle); },
         "无禁手（五子或更长都胜）"},
        {"standard", [] { return ui::enginerulename(core::Rule::standard); },
         "标准（恰好五子才胜）"},
        {"renju", [] { return ui::enginerulename(core::Rule::renju); }, "连珠（黑棋有禁手）"},
        {"dialog where", [] { return ui::enginedialogwhere("/config/opening-editor/engine"); },
         "保存在设置文件“/config/opening-editor/engine”中；F5、Ctrl+F5 和 opening-book "
         "eval、analyse 都用这些设置。命令是程序和它的参数，不经过 shell 执行。"},
        {"dialog environment",
         [] { return ui::enginedialogenvironment(QStringLiteral("pbrain -x")); },
         "注意：环境变量 OPENING_ENGINE 已经设置（“pbrain -x”），F5 和 opening-book "
         "用的是它的命令，不是这里的程序；限制和规则仍然用这里的。"},
        {"dialog unsplit",
         [] {
             // The reason is worded as for a command read from the setting file, but the dialog
             // leaves out where the command came from and ends with “没有保存”. The quote character is
             // passed along, so a double quote is shown here and a single one in the other row.
             return ui::enginedialogunsplit({library::engine::SplitFault::Kind::openquote, '"', 3});
         },
         "命令无法拆分成程序和参数：第 3 个字符处的引号（\"）没有闭合。没有保存。"},
        {"dialog no program", [] { return ui::enginedialognoprogram(); },
         "命令没有写出程序。没有保存。"},
        {"dialog program", [] { return ui::enginedialogprogram(QStringLiteral("WHY")); },
         "WHY。没有保存。"},
        {"dialog bad time", [] { return ui::enginedialogbadlimit(true, QStringLiteral("x")); },
         "思考时间“x”不是 1 到 86400000 之间的整数毫秒。没有保存。"},
        {"dialog bad nodes", [] { return ui::enginedialogbadlimit(false, QStringLiteral("x")); },
         "节点数“x”不是 1 到 1125899906842624 之间的整数。没有保存。"},
        {"dialog unwritten, read-only",
         [] { return ui::enginedialogunwritten(failure(Kind::readonly)); },
         "设置文件“/config/opening-editor/engine”是只读的，它的权限不允许写入。没有保存。"},
        {"dialog unwritten, not a file",
         [] { return ui::enginedialogunwritten(failure(Kind::notafile)); },
         "设置文件“/config/opening-editor/engine”是一个命名管道，不是文件。没有保存。"},
        {"dialog unwritten, file",
         [] { return ui::enginedialogunwritten(filefailure(Action::write, ENOSPC)); },
         "无法写入设置文件“/config/opening-editor/engine”：磁盘空间不足。没有保存。"},
        {"dialog unwritten, other", [] { return ui::enginedialogunwritten(failure(Kind::memory)); },
         "内存不足，无法处理“/books/friend.lib”。没有保存。"},
        {"program not on PATH", [] { return ui::engineprogramfault(programfault(PK::notonpath)); },
         "PATH 的文件夹中没有程序“pbrain”"},
        {"program unreachable",
         [] { return ui::engineprogramfault(programfault(PK::unreachable)); },
         "无法启动“/opt/pbrain”：没有权限"},
        {"program a folder", [] { return ui::engineprogramfault(programfault(PK::folder)); },
         "“/opt/pbrain”是一个文件夹，不是程序"},
        {"program not regular", [] { return ui::engineprogramfault(programfault(PK::notregular)); },
         "“/opt/pbrain”是一个套接字，不是程序"},
        {"program not executable",
         [] { return ui::engineprogramfault(programfault(PK::notexecutable)); },
         "“/opt/pbrain”不能执行（没有执行权限）"},
        {"cannot run", [] { return ui::enginecannotrun("/opt/pbrain", QStringLiteral("WHY")); },
         "系统无法运行“/opt/pbrain”（系统的说明：WHY）"},
        {"ended", [] { return ui::engineended(3, false, QString()); }, "它退出了，退出状态为 3"},
        {"ended, last words", [] { return ui::engineended(3, false, QStringLiteral("bye")); },
         "它退出了，退出状态为 3；它在标准错误上的最后一行是“bye”"},
        {"killed", [] { return ui::engineended(SIGSEGV, true, QString()); },
         "它被信号 11（段错误）终止了"},
        {"killed, unnamed", [] { return ui::engineended(SIGUSR1, true, QString()); },
         "它被信号 10 终止了"},
        {"silent, starting",
         [] { return ui::enginesilent(Phase::starting, 5000, library::engine::Limits{}); },
         "它在 5000 毫秒内没有回答 START 15"},
        {"silent, probing",
         [] { return ui::enginesilent(Phase::probing, 5000, library::engine::Limits{}); },
         "它在 5000 毫秒内没有回答 ABOUT"},
        {"silent, ruling",
         [] { return ui::enginesilent(Phase::ruling, 5000, library::engine::Limits{}); },
         "它在 5000 毫秒内没有回答 INFO rule 之后的 ABOUT"},
        {"silent, trying",
         [] { return ui::enginesilent(Phase::trying, 5000, library::engine::Limits{}); },
         "它在 5000 毫秒内没有回答 YXNBEST"},
        {"silent, closing",
         [] { return ui::enginesilent(Phase::closing, 5000, library::engine::Limits{}); },
         "它回答 YXNBEST 后在 5000 毫秒内没有回答随后的 ABOUT"},
        {"silent, fencing",
         [] { return ui::enginesilent(Phase::fencing, 5000, library::engine::Limits{}); },
         "它给出着法后在 5000 毫秒内没有回答随后的 ABOUT"},
        {"silent, thinking",
         [] { return ui::enginesilent(Phase::thinking, 5000, library::engine::Limits{}); },
         "它在 5000 毫秒内没有给出着法（思考时间 1000 毫秒，另有 1250 毫秒的宽限）"},
        {"protocol, refused start", [] { return ui::engineprotocol(talk({"ERROR no"})); },
         "它拒绝了 START 15：“ERROR no”"},
        {"protocol, not OK", [] { return ui::engineprotocol(talk({"HELLO"})); },
         "它对 START 15 的回答是“HELLO”，而不是 OK"},
        {"protocol, no move", [] { return ui::engineprotocol(talk({"banana"}, true)); },
         "它对这个局面的回答是“banana”，这不是着法"},
        {"protocol, taken cell", [] { return ui::engineprotocol(talk({"7,7"}, true)); },
         "它对这个局面的回答是“7,7”，这个点上已经有棋子"},
        {"protocol, twice",
         [] {
             // Both moves are on free cells, so neither is wrong by itself; the fault is the
             // second answer. The words quote both, in the order they came.
             return ui::engineprotocol(talk({"7,8", "7,9"}, true));
         },
         "它对这个局面答复了两次，先是“7,8”，然后是“7,9”"},
        {"protocol, refused rule",
         [] {
             // ask is left false and the opening is in the lines, because the fault has to fall
             // between the engine's name and the first position. The third line is then the reply
             // to INFO rule, which is 4 for renju.
             return ui::engineprotocol(
                 talk({"OK", "name=\"fake\"", "ERROR no"}, false, core::Rule::renju));
         },
         "它拒绝了 INFO rule 4（renju）：“ERROR no”"},
        {"protocol, unasked after the rule",
         [] {
             // The same place in the dialogue, but with a move instead of an error. No position
             // has been asked yet, so 7,7 is reported as output nobody asked for, not as a taken
             // cell.
             return ui::engineprotocol(
                 talk({"OK", "name=\"fake\"", "7,7"}, false, core::Rule::standard));
         },
         "它没被询问就输出了“7,7”"},
        {"protocol, refused position", [] { return ui::engineprotocol(talk({"ERROR no"}, true)); },
         "它拒绝了这个局面：“ERROR no”"},
        {"too long", [] { return ui::enginetoolong(); },
         "它输出了一行超过 64 KiB 还没有结束的文字，这不是任何答复"},
        {"input gone", [] { return ui::engineinputgone(); },
         "它关闭了自己的输入，不再读取发给它的命令"},
        {"no folder",
         [] { return ui::enginenofolder(filefailure(Action::create, ENOSPC, "/tmp/engine-1")); },
         "无法在临时文件夹中为它建立工作文件夹“/tmp/engine-1”（磁盘空间不足）"},
        {"read failure", [] { return ui::enginereadfailure(QStringLiteral("WHY")); },
         "读取它的输出时出错（WHY）"},
        {"new book question", [] { return ui::newbookquestion("typo.lib"); },
         "没有找到定式库“typo."
         "lib”。\n新建一个空的定式库吗？选“取消”，编辑器不启动，也不创建任何文件。"},
        {"open question", [book] { return ui::openquestion(book); },
         "定式库有未写入的修改。打开另一个定式库之前，先把它写入“friend."
         "lib”吗？\n选“不写入”，这些修改会丢失。"},
        {"open title", [] { return ui::opentitle(); }, "打开定式库"},
        {"open filters", [] { return ui::openfilters(); }, "定式库 (*.lib);;所有文件 (*)"},
        {"book gone", [] { return ui::bookgone("/books/gone.lib"); },
         "定式库“/books/"
         "gone.lib”已经不在了，没有打开，也没有新建它；它已从最近打开的定式库中去掉。"},
        {"no recent books", [] { return ui::norecentbooks(); }, "（还没有打开过其他定式库）"},
        {"recent entry", [] { return ui::recententry(2, "/home/me/a&b.lib", "/home/me"); },
         "&2 ~/a&&b.lib"},
        {"source cause, renlib",
         [book] { return ui::sourcecause("/books/x.lib", library::SourceKind::renlib, book); },
         "“x.lib”是一个 RenLib 定式库，不是本编辑器的定式库文件。要把其中的线路加入定式库“friend."
         "lib”，在终端里运行：\n\n    opening-book import --add --format renlib /books/x.lib "
         "/books/friend.lib"},
        {"source cause, itself",
         [] { return ui::sourcecause("/books/x.sgf", library::SourceKind::sgf, "/books/x.sgf"); },
         "“x.sgf”是一棵 SGF "
         "棋谱树，不是本编辑器的定式库文件。要用它做一个定式库，在终端里运行：\n\n    "
         "opening-book import --format sgf /books/x.sgf "
         "/books/x-book.lib\n\n再用编辑器打开“x-book.lib”。"},
        {"source question, psq",
         [book] { return ui::sourcequestion("/books/x.psq", library::SourceKind::psq, book); },
         "“x.psq”是一份 Piskvork "
         "棋谱，不是本编辑器的定式库文件。\n选“添加到定式库”：把其中的线路加进编辑器中的定"
         "式库“friend.lib”（两边都有的着法保留定式库的评分）；写入定式库之前不会改动任何文件，Ctrl+"
         "Z "
         "可以撤销。\n选“作为新定式库打开”：先选择新定式库文件的位置，用它的线路写成新的定式库，再"
         "打开它。\n选“取消”：什么都不做。"},
        {"source question, text",
         [book] { return ui::sourcequestion("/books/x.txt", library::SourceKind::text, book); },
         "“x.txt”是一个着法文本（每行一条线路，例如 h8 i9 "
         "j10），不是本编辑器的定式库文件。\n选“添加到定式库”：把其中的线路加进编辑器中的定式库“fri"
         "end.lib”（两边都有的着法保留定式库的评分）；写入定式库之前不会改动任何文件，Ctrl+Z "
         "可以撤销。\n选“作为新定式库打开”：先选择新定式库文件的位置，用它的线路写成新的定式库，再"
         "打开它。\n选“取消”：什么都不做。"},
        {"new book title", [] { return ui::newbooktitle(); }, "新定式库保存为"},
        {"source added",
         [book] { return ui::sourceadded("/books/x.lib", renlibread(), book, 7, 2); },
         "已把“x.lib”中的 7 "
         "手新着法加进编辑器中的定式库，还没有写入“friend.lib”。\n两边都有、评分不同的 2 "
         "手保留了定式库的评分。\n原文件中 2 手没有评分，新加的着法按 50 记。\n没有保留：3 "
         "条注释、2 个标记、1 "
         "处棋盘文字。\n有的线路提前结束（停一手、棋盘外或重复的点、不是着法的条目等），之后的 4 "
         "手没有加入。"},
        {"source made",
         [book] { return ui::sourcemade("/books/x.sgf", sgfread(), "/books/x-book.lib", 9); },
         "已用“x.sgf”做成新的定式库“/books/x-book.lib”（9 个节点），并打开了它。\n没有保留：1 "
         "条注释、2 个 V[] 值。"},
        {"source refused", [] { return ui::sourcerefused("/books/x.txt", refusedread(false)); },
         "无法读取“x.txt”中的线路，什么都没有改动：第 1 行：“x9”中的点有误（列 a..o，行 1..15）"},
        {"source refused, too large",
         [] { return ui::sourcerefused("/books/x.txt", refusedread(true)); },
         "无法读取“x.txt”中的线路，什么都没有改动：第 1 行：“x9”中的点有误（列 a..o，行 1..15）"
         "\n它放不下（定式库最多 30000 个节点，一个局面最多 100 个后续着法）；可以在终端里用 "
         "opening-book import --depth 只取每条线路的前几手。"},
        {"source unreadable",
         [] { return ui::sourceunreadable("/books/x.txt", failure(Kind::toolarge)); },
         "无法读取“x.txt”，什么都没有改动：“/books/friend.lib”有 300000000 "
         "字节，比任何定式库都大（最多读取 268435456 字节）。"},
        {"source not made", [book] { return ui::sourcenotmade("/books/x.txt", book); },
         "“x.txt”里没有线路，而“/books/friend.lib”已有线路，没有用它覆盖，什么都没有改动。"},
        {"source not over", [] { return ui::sourcenotover("/books/x.txt"); },
         "新定式库不能写在“x.txt”本身上面，什么都没有改动；请选另一个文件名。"},
        {"paste not a cell", [] { return ui::pastenotacell(QStringLiteral("z9")); },
         "粘贴的“z9”不是棋盘上的点（列 a–o、行 1–15，例如 h8；或者 SGF 的两个字母，例如 "
         "hh），没有走棋。"},
        {"paste bad score", [] { return ui::pastebadscore(QStringLiteral("h8:300")); },
         "粘贴的“h8:300”中的评分不是 0–255 之间的整数，没有走棋。"},
        {"paste twice", [] { return ui::pastetwice(QStringLiteral("h8")); },
         "粘贴的线路中，“h8”这个点出现了两次，这不是一条线路，没有走棋。"},
        {"paste rows", [] { return ui::pasterows(3); },
         "剪贴板中的文字有 3 行；一次只能粘贴一条线路，没有走棋。"},
        {"paste nothing", [] { return ui::pastenothing(); },
         "剪贴板中没有着法（例如 h8 i9 j10），没有走棋。"},
        {"paste no room, slots", [] { return ui::pastenoroom(board::Press::nochildslot); },
         "这条线路要在一个已有 100 个后续着法的局面中添加新的着法，定式库放不下，没有走棋。"},
        {"paste no room, records", [] { return ui::pastenoroom(board::Press::norecord); },
         "这条线路的新着法需要的节点比定式库剩下的多（定式库最多 30000 "
         "个节点），没有走棋。可以先删除不需要的着法，写入定式库后再重新读取。"},
        {"delete question", [] { return ui::deletequestion(1200); },
         "删除当前点会从定式库中去掉 1200 "
         "个节点：这一手和它后面的所有着法。\n确定要删除吗？删除之后可以用 Ctrl+Z 恢复。"},
        {"deleted", [] { return ui::deletedwords(12); },
         "删除了 12 个节点（这一手和它后面的着法）。按 Ctrl+Z 可以恢复。"},
        {"score box tip", [] { return ui::scoreboxtip(); },
         "当前着法的评分（0–100）\n按 Enter 把它存入当前着法\n来自其他程序的定式库可能有大于 100 "
         "的评分：这里最多显示 100，F2 和棋盘上的提示显示定式库中的评分"},
        {"store tip", [] { return ui::storetip(); },
         "把评分存入当前着法\n快捷键：在评分框中按 Enter\nShift+F5：存入引擎对当前局面的评分（F5 "
         "只看引擎的评分）\nCtrl+"
         "F5：把引擎的最佳着法和它的评分加入定式库\nF6：引擎设置（程序、每个局面的限制、规则）"},
        {"delete tip", [] { return ui::deletetip(); },
         "删除当前着法和它后面的所有着法\n快捷键：Delete\n撤销：Ctrl+Z　重做：Ctrl+Shift+Z 或 "
         "Ctrl+Y"},
        {"load tip", [book] { return ui::loadtip(book); },
         "重新读取定式库“/books/friend.lib”\n标题末尾有“ *”时，先问是否写入未写入的修改"},
        {"save tip", [book] { return ui::savetip(book); },
         "把定式库写入“/books/friend.lib”\n快捷键：Ctrl+S"},
        {"exit tip", [] { return ui::exittip(); },
         "退出\n标题末尾有“ *”时，先问是否写入未写入的修改"},
        {"aside offer",
         [book] {
             // The pair counts what the file set aside has and the book lacks: 3 lines and 2
             // scores that differ. It is there to help the user choose, so both numbers are told
             // before the three choices.
             return ui::asideoffer("/books/friend.lib.unsaved-1", book, {3, 2});
         },
         "编辑器上次没有正常退出（例如收到 SIGTERM "
         "或桌面会话结束），未写入的修改另存在“/books/friend.lib.unsaved-1”。其中有 3 条线路和 2 "
         "手不同的评分是“friend."
         "lib”里没有的。\n选“合并到定式库”：把它的线路加进编辑器中的定式库（两边都有的着法保留定式"
         "库的评分）；写入定式库之前不会改动任何文件，Ctrl+Z "
         "可以撤销。\n选“以后再说”：这次不处理，下次启动时还会提示。\n选“删除它”：删除这个文件。"},
        {"aside offer, nothing new",
         [book] {
             // With both counts zero the words say that the book has everything already. The three
             // choices stay the same, as the file is still on disk and has to be dealt with.
             return ui::asideoffer("/books/friend.lib.unsaved-1", book, {0, 0});
         },
         "编辑器上次没有正常退出（例如收到 SIGTERM "
         "或桌面会话结束），未写入的修改另存在“/books/"
         "friend.lib.unsaved-1”。它的线路和评分“friend."
         "lib”里都已经有了。\n选“合并到定式库”：把它的线路加进编辑器中的定式库（两边都有的着法保留"
         "定式库的评分）；写入定式库之前不会改动任何文件，Ctrl+Z "
         "可以撤销。\n选“以后再说”：这次不处理，下次启动时还会提示。\n选“删除它”：删除这个文件。"},
        {"aside merged",
         [book] { return ui::asidemerged("/books/friend.lib.unsaved-1", book, 4, 1); },
         "已把“/books/friend.lib.unsaved-1”中的 4 "
         "手新着法加进编辑器中的定式库，还没有写入“friend.lib”。\n两边都有、评分不同的 1 "
         "手保留了定式库的评分。\n写入定式库后，下次启动不再提示这个文件；它留在原处，不再需要时可"
         "以删除。"},
        {"aside remove question",
         [] {
             // A zero count is left out: {0, 2} speaks of the 2 scores alone, with no “0 条线路”. The
             // question warns that deleting the file loses exactly these changes.
             return ui::asideremovequestion("/books/friend.lib.unsaved-1", {0, 2});
         },
         "“/books/friend.lib.unsaved-1”中有 2 "
         "手不同的评分是定式库里没有的，删除它，这些修改就找不回来了。仍然删除吗？"},
        {"aside remove failure",
         [] {
             // The error code is set at the end without a full stop, as ui::systemerror() gives
             // it.
             return ui::asideremovefailure("/books/friend.lib.unsaved-1",
                                           {EACCES, std::generic_category()});
         },
         "无法删除“/books/friend.lib.unsaved-1”：没有权限"},
        {"aside unreadable",
         [] {
             // Two paths appear in the words: the file set aside comes from the first argument,
             // while “/books/friend.lib” comes from the failure that damaged() builds. The salvage
             // command is made from the first, with .salvaged.lib added for its output.
             return ui::asideunreadable("/books/friend.lib.unsaved-1",
                                        damaged(BK::onebyte, 0, 0, 0));
         },
         "未写入的修改另存在“/books/friend.lib.unsaved-1”，但它不是完好的定式库：“/books/"
         "friend.lib”已损坏：第 17 "
         "字节：只有一个字节的文件不是定式库。\n没有合并它，文件留在原处。它能读出的着法可以在终端"
         "里取出：\nopening-book salvage /books/friend.lib.unsaved-1 "
         "/books/friend.lib.unsaved-1.salvaged.lib"},
        {"add no room, slots", [] { return ui::addnoroom(true); },
         "无法添加，编辑器中的定式库保持不变：添加后会使一个局面的后续着法超过 100 个。"},
        {"add no room, nodes", [] { return ui::addnoroom(false); },
         "无法添加，编辑器中的定式库保持不变：添加后会需要超过 30000 个树节点。"},
    };
}

}  // namespace

// Checks each row of cases() as a test of its own. Qt Test calls initTestCase() once, then
// words_data() to list the rows, then words() once for each row, so one wrong message fails its
// own row and the others are still checked.
class WordsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        // The window's words must be loaded before any message is asked for. If this fails,
        // QVERIFY leaves the function and Qt Test runs none of the rows, instead of reporting a
        // mismatch for each.
        QVERIFY(ui::usewindowcatalog());
        // Fixes the folder that the engine's setting file is looked for in. The “dialog unwritten”
        // rows depend on it: their failures carry no such path, yet the words name
        // /config/opening-editor/engine. Without it those rows would change with the user's own
        // settings folder.
        qputenv("XDG_CONFIG_HOME", "/config");
    }
    // Qt Test ties this to words() by the _data ending of its name; renaming one of the two means
    // renaming the other.
    void words_data() {
        // Name and type must agree with the QFETCH in words(), which looks the column up by this
        // text while the test runs, so the compiler does not notice a difference.
        QTest::addColumn<int>("index");
        const std::vector<Said> all = cases();
        for (std::size_t i = 0; i < all.size(); ++i) {
            // A row carries its number and not the Said itself, as test data has to be of a type
            // known to Qt's meta-type system. The cast is needed because Qt Test checks the
            // value's type against the column, and a std::size_t is not an int.
            QTest::newRow(all[i].name) << static_cast<int>(i);
        }
    }
    // Tests one row: fetches its number, finds the row in a new table, asks for the text and
    // compares it with the words in full, line breaks and wide spaces included.
    void words() {
        QFETCH(int, index);
        // Must be a copy: the vector returned by cases() is a temporary that is gone after this
        // statement, and a reference to one of its rows would go with it. The copy brings the
        // function and its captured values along.
        const Said said = cases()[static_cast<std::size_t>(index)];
        // The message is made here, after the catalog and the settings folder have been set up by
        // initTestCase().
        QCOMPARE(said.text(), QString::fromUtf8(said.words));
    }
};

// Runs the tests under a QCoreApplication, with no display needed, so the code that makes the
// words must not need a window or other widgets.
QTEST_GUILESS_MAIN(WordsTest)
#include "words_test.moc"
