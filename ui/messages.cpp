// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/messages.h"

#include "library/exchange/source_read.h"

#include "library/disk/printable.h"
#include "library/engine/engine_process.h"
#include "library/exchange/book_text.h"
#include "library/tree/book_labels.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <optional>

namespace ui {

namespace {

QString quoted(const std::filesystem::path& file) {
    return QStringLiteral("“%1”").arg(QString::fromStdString(file.filename().string()));
}

// A name as given: the book's own folder is the working directory, so names there stay short.
QString quotedpath(const std::filesystem::path& file) {
    return QStringLiteral("“%1”").arg(QString::fromStdString(file.string()));
}

QString filetype(library::FileType type) {
    using Type = library::FileType;
    switch (type) {
    case Type::directory: return QStringLiteral("文件夹");
    case Type::fifo: return QStringLiteral("命名管道");
    case Type::socket: return QStringLiteral("套接字");
    case Type::chardevice: return QStringLiteral("字符设备");
    case Type::blockdevice: return QStringLiteral("块设备");
    case Type::regular:
    case Type::other: break;
    }
    return QStringLiteral("特殊文件");
}

QString fault(const library::BookFault& f) {
    using Kind = library::BookFault::Kind;
    QString where = QStringLiteral("第 %1 字节").arg(f.position);
    if (f.record != 0) {
        where += f.move != 0
                     ? QStringLiteral("（第 %1 条记录，第 %2 手）").arg(f.record).arg(f.move)
                     : QStringLiteral("（第 %1 条记录）").arg(f.record);
    }
    switch (f.kind) {
    case Kind::onebyte: return QStringLiteral("文件只有 1 个字节，不是定式库");
    case Kind::countabove225:
        return where + QStringLiteral("：记录的着法数为 %1，超过棋盘能容纳的 225 手").arg(f.value);
    case Kind::badpoint: return where + QStringLiteral("：坐标值 %1 不是棋盘上的点").arg(f.value);
    case Kind::runsintofiller:
        return where + QStringLiteral("：这条 %1 手的记录超出了文件的范围").arg(f.value);
    case Kind::samecell: return where + QStringLiteral("：同一条线路在一个点上落了两次子");
    case Kind::toomanycontinuations:
        return where + QStringLiteral("：一个局面的后续着法超过 100 个");
    case Kind::toomanyrecords: return where + QStringLiteral("：定式库需要超过 30000 个节点");
    }
    return where;
}

QString action(library::Failure::Action a) {
    using Action = library::Failure::Action;
    switch (a) {
    case Action::create: return QStringLiteral("无法创建");
    case Action::open: return QStringLiteral("无法打开");
    case Action::read: return QStringLiteral("无法读取");
    case Action::write: return QStringLiteral("无法写入");
    case Action::sync: return QStringLiteral("无法写入磁盘");
    case Action::rename: return QStringLiteral("无法替换");
    case Action::remove: return QStringLiteral("无法删除");
    }
    return QString();
}

}  // namespace

QString systemerror(const std::error_code& error) {
    if (error.category() == std::generic_category() || error.category() == std::system_category()) {
        switch (error.value()) {
        case EACCES:
        case EPERM: return QStringLiteral("没有权限");
        case ENOSPC: return QStringLiteral("磁盘空间不足");
        case EDQUOT: return QStringLiteral("磁盘配额已用完");
        case EROFS: return QStringLiteral("文件系统是只读的");
        case ENOENT: return QStringLiteral("文件或文件夹不存在");
        case ENOTDIR: return QStringLiteral("路径中有一项不是文件夹");
        case EISDIR: return QStringLiteral("这是一个文件夹");
        case EEXIST: return QStringLiteral("文件已存在");
        case ENAMETOOLONG: return QStringLiteral("文件名太长");
        case ELOOP: return QStringLiteral("符号链接的层数太多");
        case EMFILE:
        case ENFILE: return QStringLiteral("打开的文件太多");
        case ENOMEM: return QStringLiteral("内存不足");
        case EFBIG: return QStringLiteral("文件太大");
        case EIO: return QStringLiteral("输入输出错误（磁盘或设备出错）");
        case EBUSY: return QStringLiteral("设备或资源正忙");
        case ETXTBSY: return QStringLiteral("文件正在使用中");
        case EAGAIN: return QStringLiteral("资源暂时不可用");
        case EINTR: return QStringLiteral("操作被中断");
        case EXDEV: return QStringLiteral("不能跨文件系统移动");
        case ENOLCK: return QStringLiteral("文件系统不支持文件锁");
        case ESTALE: return QStringLiteral("网络文件系统的文件句柄已失效");
        case ENODEV:
        case ENXIO: return QStringLiteral("设备不存在");
        default: break;
        }
    }
    // A rare one: its number and the system's own words.
    return QStringLiteral("系统错误 %1（%2）")
        .arg(error.value())
        .arg(QString::fromStdString(error.message()));
}

namespace {

// The folder a save writes its files in: the book's folder, or where a link to the book leads.
std::filesystem::path folderof(const std::filesystem::path& file) {
    std::error_code ignored;
    std::filesystem::path real = file;
    if (std::filesystem::is_symlink(file, ignored)) {
        real = std::filesystem::weakly_canonical(file, ignored);
    }
    std::filesystem::path folder = real.parent_path();
    if (folder.empty()) {
        folder = ".";
    }
    std::filesystem::path absolute = std::filesystem::absolute(folder, ignored).lexically_normal();
    if (!absolute.has_filename() && absolute.has_relative_path()) {
        absolute = absolute.parent_path();  // "/books/." comes out as "/books/"
    }
    return ignored ? folder : absolute;
}

// Whether file is one of the scratch files a save writes beside the book.
bool isscratchname(const std::filesystem::path& file) {
    const std::filesystem::path name = file.filename();
    return name == library::scorehalfname || name == library::movehalfname ||
           name == library::decname;
}

// A save that could not make a file in the book's folder (the scratch halves, the plain book,
// the new book before it replaces the old one), or could not write or flush a scratch file. The
// user chose none of those names; what stops the save is the folder.
std::optional<QString> foldercause(const library::Failure& failure) {
    using Action = library::Failure::Action;
    if (failure.kind != library::Failure::Kind::file ||
        (failure.action != Action::create &&
         !((failure.action == Action::write || failure.action == Action::sync) &&
           isscratchname(failure.file)))) {
        return std::nullopt;
    }
    const QString folder = quotedpath(folderof(failure.file).string());
    switch (failure.error.value()) {
    case EACCES:
    case EPERM:
        return QStringLiteral("文件夹%1不允许写入：写入定式库要在这个文件夹中创建新文件，"
                              "需要它的写权限。")
            .arg(folder);
    case EROFS:
        return QStringLiteral("文件夹%1所在的文件系统是只读的：写入定式库要在这个文件夹中"
                              "创建新文件。")
            .arg(folder);
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("文件夹%1所在的磁盘已满（%2）：写入定式库要在这个文件夹中创建"
                              "新文件，需要的空间和定式库一样大。")
            .arg(folder, systemerror(failure.error));
    default: return std::nullopt;
    }
}

// The cause of a failure, without what the editor did about it.
QString cause(const library::Failure& failure) {
    switch (failure.kind) {
    case library::Failure::Kind::damaged:
        return QStringLiteral("文件%1已损坏：%2。").arg(quoted(failure.file), fault(failure.fault));
    case library::Failure::Kind::internal:
        return QStringLiteral("定式树中有超过 225 手的线路，无法写入。");
    case library::Failure::Kind::notafile:
        return QStringLiteral("%1是一个%2，不是定式库文件。")
            .arg(quoted(failure.file), filetype(failure.type));
    case library::Failure::Kind::toolarge:
        return QStringLiteral("文件%1有 %2 字节，比任何定式库都大（最多读取 %3 字节）。")
            .arg(quoted(failure.file))
            .arg(failure.size)
            .arg(library::maxbookbytes);
    case library::Failure::Kind::readonly:
        return QStringLiteral("文件%1是只读的，它的权限不允许写入。").arg(quoted(failure.file));
    case library::Failure::Kind::danglinglink:
        return QStringLiteral("%1是指向%2的符号链接，但链接的目标不存在。")
            .arg(quoted(failure.file), quotedpath(failure.target));
    case library::Failure::Kind::memory:
        return QStringLiteral("内存不足，无法处理%1。").arg(quoted(failure.file));
    case library::Failure::Kind::keep:
        return QStringLiteral("无法先把磁盘上的%1另存为%2：%3。")
            .arg(quotedpath(failure.target), quotedpath(failure.file), systemerror(failure.error));
    case library::Failure::Kind::busy:
        return QStringLiteral("另一个程序占用%1所在的文件夹已超过 %2 秒，没有写入任何内容。")
            .arg(quoted(failure.file))
            .arg(library::folderlockmilliseconds / 1000);
    case library::Failure::Kind::inway:
        return QStringLiteral("文件夹%1中的%2不是本程序留下的临时文件，而写入定式库要用这个名字的"
                              "临时文件：请把它移走或改名，再写入定式库。")
            .arg(quotedpath(folderof(failure.file)), quoted(failure.file));
    case library::Failure::Kind::changed:
        return QStringLiteral("磁盘上的%1在上次读取或写入之后被改动过，没有写入任何内容。")
            .arg(quoted(failure.file));
    case library::Failure::Kind::file: break;
    }
    if (const auto folder = foldercause(failure)) {
        return *folder;
    }
    // A scratch file is named by its folder: the user knows the book, not its scratch files.
    if (isscratchname(failure.file)) {
        return failure.action == library::Failure::Action::remove
                   ? QStringLiteral("无法删除文件夹%1中写入定式库时用过的临时文件：%2。")
                         .arg(quotedpath(folderof(failure.file)), systemerror(failure.error))
                   : QStringLiteral("写入定式库时无法写入文件夹%1中的临时文件：%2。")
                         .arg(quotedpath(folderof(failure.file)), systemerror(failure.error));
    }
    return QStringLiteral("%1文件%2：%3。")
        .arg(action(failure.action), quoted(failure.file), systemerror(failure.error));
}

}  // namespace

QString failuretext(const library::Failure& failure) {
    return cause(failure);
}

QString picturename(const std::filesystem::path& out) {
    return QStringLiteral(
               "opening-editor：图片%1的名字要以 .png 或 .svg 结尾，没有写入任何文件。\n")
        .arg(quotedpath(out));
}

QString picturenotreplaced(const std::filesystem::path& out) {
    return QStringLiteral(
               "opening-editor：%1已经存在，而且不是之前由 --picture 写出、之后没有"
               "改动过的图片，没有被替换（--force 会先把它另存为新名字，再写入图片）。\n")
        .arg(quotedpath(out));
}

QString notamove(const QString& token) {
    return QStringLiteral("opening-editor：“%1”不是棋盘上的点（列 a–o，行 1–15，例如 h8），"
                          "没有写入图片。\n")
        .arg(token);
}

QString movetwice(const QString& token) {
    return QStringLiteral("opening-editor：“%1”在着法中出现了两次，没有写入图片。\n").arg(token);
}

QString picturebook(const QString& why) {
    return QStringLiteral("opening-editor：无法读取定式库，没有写入图片。%1\n").arg(why);
}

QString picturewrite(const std::filesystem::path& out, const QString& why) {
    return QStringLiteral("opening-editor：无法写入图片%1：%2\n").arg(quotedpath(out), why);
}

QString picturekept(const std::filesystem::path& out, const std::filesystem::path& kept) {
    return QStringLiteral("opening-editor：原来的%1已另存为%2，图片已写入%1。\n")
        .arg(quotedpath(out), quotedpath(kept));
}

QString pictureunmarked(const std::filesystem::path& out) {
    return QStringLiteral("opening-editor：注意：%1所在的文件系统不保存扩展属性，认不出这张图片是"
                          "--picture 写出的；下次写到%1时要加 --force，除非图片完全相同。\n")
        .arg(quotedpath(out));
}

QString usageerror(const QString& why) {
    return QStringLiteral("opening-editor：%1。用 opening-editor --help 查看用法。\n").arg(why);
}

QString apptitle() {
    return QStringLiteral("澜枰定式编辑器");
}

QString loadfailure(const library::Failure& failure, bool atstartup, const QString& because) {
    const QString why = because.isEmpty() ? cause(failure) : because;
    if (!atstartup) {
        return QStringLiteral("读取澜枰定式库失败。\n%1\n内存中的定式库保持不变。").arg(why);
    }
    using Kind = library::Failure::Kind;
    if (failure.kind == Kind::notafile || failure.kind == Kind::danglinglink) {
        return QStringLiteral("读取澜枰定式库失败。\n%1\n编辑器以空的定式库启动；"
                              "磁盘上的%2没有被改动，写入定式库时也不会替换它。")
            .arg(why, quoted(failure.file));
    }
    return QStringLiteral("读取澜枰定式库失败。\n%1\n编辑器以空的定式库启动；磁盘上的%2没有被改动。"
                          "\n写入定式库时，会先把磁盘上的这个文件另存一份，不会覆盖它。")
        .arg(why, quoted(failure.file));
}

QString nofolderlock(const std::filesystem::path& book) {
    return QStringLiteral(
               "定式库已写入%1。\n这个文件夹所在的文件系统不支持文件锁（例如某些网络文件系统）："
               "写入前已最后检查了一次磁盘上的文件，但如果另一个程序恰好在同一时刻写入它，"
               "那次改动可能察觉不到。")
        .arg(quotedpath(book));
}

QString savefailure(const library::Failure& failure, const std::filesystem::path& book) {
    if (failure.committed) {
        return QStringLiteral("定式库已写入%1，但清理临时文件时出错。\n%2")
            .arg(quoted(book), cause(failure));
    }
    return QStringLiteral("写入澜枰定式库失败。\n%1\n原有的%2保持不变。")
        .arg(cause(failure), quoted(book));
}

namespace {

// A name as one word of a shell command to copy into a terminal (library::shellword).
QString shellword(const std::filesystem::path& file) {
    return QString::fromStdString(library::shellword(file.string()));
}

}  // namespace

QString keptcopy(const library::Book::Kept& kept, const std::filesystem::path& book) {
    if (kept.why == library::Book::Why::asked) {
        return QStringLiteral(
                   "定式库已写入%1。\n原来的%1有新定式库里没有的线路，已先把它另存为%2。")
            .arg(quoted(book), quotedpath(kept.file));
    }
    if (kept.why == library::Book::Why::neverread) {
        return QStringLiteral("定式库已写入%1。\n磁盘上原来的%1不是编辑器读取或写入的那一份"
                              "（启动或读取时未能读取它），已先把它另存为%2。\n"
                              "它能读出的着法可以在终端里用 opening-book salvage 取出。")
            .arg(quoted(book), quotedpath(kept.file));
    }
    if (!kept.sound) {
        // merge refuses a damaged book: salvage reads what it can into a book of its own first.
        const std::filesystem::path salvaged = kept.file.string() + ".salvaged.lib";
        return QStringLiteral("定式库已写入%1。\n磁盘上原来的%1不是编辑器读取或写入的那一份"
                              "（它在上次读取或写入之后被改动过），而且不是完好的定式库，"
                              "已先把它另存为%2。\n"
                              "要取出它能读出的着法并回定式库，可以在终端里运行：\n"
                              "opening-book salvage %3 %4\n"
                              "opening-book merge %5 %5 %4")
            .arg(quoted(book), quotedpath(kept.file), shellword(kept.file), shellword(salvaged),
                 shellword(book));
    }
    return QStringLiteral("定式库已写入%1。\n磁盘上原来的%1不是编辑器读取或写入的那一份"
                          "（它在上次读取或写入之后被改动过），已先把它另存为%2。\n"
                          "要把它的着法并回定式库，可以在终端里运行：\n"
                          "opening-book merge %3 %3 %4")
        .arg(quoted(book), quotedpath(kept.file), shellword(book), shellword(kept.file));
}

QString changedquestion(const std::filesystem::path& book) {
    return QStringLiteral(
               "磁盘上的%1在编辑器上次读取或写入之后被改动过（例如另一个编辑器或 opening-book "
               "写入了它）。\n"
               "选“合并”：把磁盘上那一份里有、这里没有的着法加进来（两边都有的着法保留这里的"
               "评分），再写入；磁盘上那一份的着法都留在定式库里。\n"
               "选“覆盖”：先把磁盘上那一份另存为一个新文件（%2），再写入这里的定式库；"
               "它的着法之后可以用 opening-book merge 并回来。\n"
               "选“取消”：什么都不写入。")
        .arg(quoted(book), QStringLiteral("%1.kept-日期-时间")
                               .arg(QString::fromStdString(book.filename().string())));
}

QString merged(const std::filesystem::path& book, int added, std::size_t conflicts,
               std::size_t notes) {
    QString text = QStringLiteral("定式库已写入%1，并入了磁盘上那一份的 %2 手新着法。")
                       .arg(quoted(book))
                       .arg(added);
    if (conflicts > 0) {
        text += QStringLiteral("\n两边都有、评分不同的 %1 手保留了这里的评分。").arg(conflicts);
    }
    if (notes > 0) {
        text += QStringLiteral("\n磁盘上那一份的 %1 条注释和标签也并了进来"
                               "（两边都有的，保留这里的）。")
                    .arg(notes);
    }
    return text;
}

QString mergerefused(const std::filesystem::path& book, const library::Failure* unsound,
                     bool toomanycontinuations, const QString& notes) {
    const QString why =
        !notes.isEmpty()     ? notes
        : unsound != nullptr ? QStringLiteral("磁盘上的%1现在不是完好的定式库：%2")
                                   .arg(quoted(book), cause(*unsound))
        : toomanycontinuations
            ? QStringLiteral("合并后有的局面会超过 100 个后续着法。")
            : QStringLiteral("合并后会超过定式库的 30000 个节点。");
    return QStringLiteral("无法合并，没有写入任何内容，编辑器中的定式库保持不变。\n%1\n"
                          "再次写入时选“覆盖”，磁盘上那一份会先另存为新文件。")
        .arg(why);
}

QString exitquestion(const std::filesystem::path& book) {
    return QStringLiteral(
               "定式库有未写入的修改。退出前把它写入%1吗？\n选“不写入”，这些修改会丢失。")
        .arg(quoted(book));
}

QString loadquestion(const std::filesystem::path& book) {
    return QStringLiteral("定式库有未写入的修改。重新读取%1之前先写入吗？\n"
                          "选“不写入”，这些修改会丢失，编辑器读取磁盘上的定式库。")
        .arg(quoted(book));
}

QString signalreason(int signo) {
    const char* name = signo == SIGTERM  ? "SIGTERM"
                       : signo == SIGHUP ? "SIGHUP"
                       : signo == SIGINT ? "SIGINT"
                                         : nullptr;
    return name != nullptr ? QStringLiteral("收到 %1").arg(QLatin1String(name))
                           : QStringLiteral("收到信号 %1").arg(signo);
}

QString sessionreason() {
    return QStringLiteral("桌面会话结束");
}

QString displayreason() {
    return QStringLiteral("与显示服务器的连接已断开");
}

// Standard error is read later, in a terminal or the session's log, from any folder: the name
// in full.
QString asidewritten(const std::filesystem::path& written, const std::filesystem::path& book,
                     const QString& reason) {
    std::error_code ignored;
    return QStringLiteral("opening-editor：%1，未写入的修改已另存为%2，%3没有改动。\n")
        .arg(reason, quotedpath(std::filesystem::absolute(written, ignored)), quoted(book));
}

QString asidefailure(const library::Failure& failure, const QString& reason) {
    return QStringLiteral("opening-editor：%1，无法另存未写入的修改：%2\n")
        .arg(reason, cause(failure));
}

QString asidelost(const QString& reason) {
    return QStringLiteral("opening-editor：%1，未写入的修改没能另存，已丢失。\n").arg(reason);
}

QString noroom(board::Press press) {
    if (press == board::Press::nochildslot) {
        return QStringLiteral("这个局面已有 100 个后续着法，定式库无法再为它添加新的着法。\n"
                              "棋子没有落下。");
    }
    return QStringLiteral("定式库已用满 30000 个节点，无法再添加新的着法。\n"
                          "棋子没有落下。可以先删除不需要的着法，写入定式库后再重新读取。");
}

QString stalehistory() {
    return QStringLiteral("定式树已不是修改记录所记的样子，无法撤销或重做，定式树没有改动。\n"
                          "修改记录已清空；之后的修改会重新记录。");
}

QString settingsfailure(const QString& file) {
    return QStringLiteral("无法把显示设置写入“%1”，这次的设置只在本次运行中有效。").arg(file);
}

namespace {

// A score as the book holds it; one above 100 (from another program) with why the score controls
// show 100 for it.
QString storedscore(int score) {
    return score > 100 ? QStringLiteral("%1（定式库中的评分；评分框最多显示 100）").arg(score)
                       : QString::number(score);
}

}  // namespace

QString stonetip(int number, int score) {
    return QStringLiteral("第 %1 手　评分 %2").arg(number).arg(storedscore(score));
}

QString continuationtip(int score, int lines) {
    return QStringLiteral("后续着法　评分 %1\n定式库中经过这一手的线路：%2 条")
        .arg(storedscore(score))
        .arg(lines);
}

namespace {

// What is wrong in a notes file, at its row and column.
QString notesfault(const library::NotesFault& fault) {
    using Kind = library::NotesFault::Kind;
    const QString value = QString::fromStdString(fault.value);
    QString what;
    switch (fault.kind) {
    case Kind::notutf8: what = QStringLiteral("有不是 UTF-8 的字节（注释文件是 UTF-8 文本）"); break;
    case Kind::control: what = QStringLiteral("有控制字符 %1").arg(value); break;
    case Kind::unknownrow:
        what = QStringLiteral("这一行不是 [着法]、> 注释、@ 点 文字、settings 或 # 说明中的任何一种");
        break;
    case Kind::beforeorder: what = QStringLiteral("第一个 [着法] 之前有注释或标签"); break;
    case Kind::unclosed: what = QStringLiteral("着法要写成 [着法]，单独占一行"); break;
    case Kind::badcell: what = QStringLiteral("“%1”不是棋盘上的点（列 a–o，行 1–15）").arg(value); break;
    case Kind::twice: what = QStringLiteral("着法中点 %1 出现了两次").arg(value); break;
    case Kind::ordertwice:
        what = QStringLiteral("这个着法在第 %1 行已经出现过").arg(fault.first);
        break;
    case Kind::nolabeltext: what = QStringLiteral("标签没有文字（@ 点 文字）"); break;
    case Kind::labeltwice:
        what = QStringLiteral("这个局面中点 %1 有第二个标签（第一个在第 %2 行）")
                   .arg(value)
                   .arg(fault.first);
        break;
    case Kind::badsetting: what = QStringLiteral("设置要写成 名字=值"); break;
    case Kind::badrule:
        what = QStringLiteral("rule=%1 不是 freestyle、standard 或 renju").arg(value);
        break;
    case Kind::settingtwice: what = QStringLiteral("设置 %1 出现了两次").arg(value); break;
    }
    return QStringLiteral("第 %1 行第 %2 列：%3").arg(fault.line).arg(fault.column).arg(what);
}

}  // namespace

QString notescause(const std::filesystem::path& file, const library::NotesLook& look) {
    const QString why = look.failure ? cause(*look.failure)
                        : look.fault ? notesfault(*look.fault) + QStringLiteral("。")
                                     : QString();
    return QStringLiteral("注释文件%1无法读取：%2").arg(quotedpath(file), why);
}

QString notesunreadable(const std::filesystem::path& file, const library::NotesLook& look) {
    return QStringLiteral("定式库已读取，但%1\n"
                          "在它修正并重新读取之前，编辑器不显示、不修改、也不写入注释，"
                          "这个文件保持原样。")
        .arg(notescause(file, look));
}

QString notesnotread(const std::filesystem::path& file) {
    return QStringLiteral("注释文件%1读取时出了错（见读取时的提示），现在不能编辑注释。")
        .arg(quotedpath(file));
}

QString commenttitle() {
    return QStringLiteral("着法注释");
}

QString commentprompt(int number, std::uint8_t cell) {
    if (number == 0) {
        return QStringLiteral("空棋盘的注释（可以有多行；全部删除即去掉注释）：");
    }
    return QStringLiteral("第 %1 手 %2 的注释（可以有多行；全部删除即去掉注释）：")
        .arg(number)
        .arg(QString::fromStdString(std::string(library::celltext(cell))));
}

QString notekeptcopy(const library::Book::Kept& kept, const std::filesystem::path& book) {
    const QString why = kept.why == library::Book::Why::asked
                            ? QStringLiteral("它有“#”开头的说明行，写入的注释文件不保留这些行")
                            : QStringLiteral("它在上次读取或写入之后被改动过");
    return QStringLiteral("定式库%1和它的注释已写入。\n磁盘上原来的注释文件（%2），"
                          "已先把它另存为%3。")
        .arg(quoted(book), why, quotedpath(kept.file));
}

QString labeltip(const QString& text) {
    return QStringLiteral("标签：%1").arg(text);
}

QString commenttip(const QString& comment) {
    return QStringLiteral("注释：\n%1").arg(comment);
}

QString scoreboxtip() {
    return QStringLiteral("当前着法的评分（0–100）\n按 Enter 把它存入当前着法\n"
                          "来自其他程序的定式库可能有大于 100 的评分：这里最多显示 100，"
                          "F2 和棋盘上的提示显示定式库中的评分");
}

QString storetip() {
    return QStringLiteral("把评分存入当前着法\n快捷键：在评分框中按 Enter\n"
                          "Shift+F5：存入引擎对当前局面的评分（F5 只看引擎的评分）\n"
                          "Ctrl+F5：把引擎的最佳着法和它的评分加入定式库\n"
                          "F6：引擎设置（程序、每个局面的限制、规则）");
}

QString deletetip() {
    return QStringLiteral("删除当前着法和它后面的所有着法\n快捷键：Delete\n"
                          "撤销：Ctrl+Z　重做：Ctrl+Shift+Z 或 Ctrl+Y");
}

QString loadtip(const std::filesystem::path& book) {
    return QStringLiteral("重新读取定式库%1\n标题末尾有“ *”时，先问是否写入未写入的修改")
        .arg(quotedpath(book));
}

QString savetip(const std::filesystem::path& book) {
    return QStringLiteral("把定式库写入%1\n快捷键：Ctrl+S").arg(quotedpath(book));
}

QString exittip() {
    return QStringLiteral("退出\n标题末尾有“ *”时，先问是否写入未写入的修改");
}

QString bookfolderfailure(const std::filesystem::path& folder, const std::error_code& error) {
    return QStringLiteral("无法使用定式库文件夹%1：%2。编辑器没有启动。")
        .arg(quotedpath(folder), systemerror(error));
}

namespace {

// The engine's words, as they can be shown: control bytes and invalid UTF-8 as \xNN, a long line
// cut to an excerpt.
QString enginewords(const std::string& text) {
    return QStringLiteral("“%1”").arg(QString::fromStdString(library::printable(text, 60)));
}

QString from(const library::engine::EngineCommand& command) {
    using From = library::engine::EngineCommand::From;
    switch (command.from) {
    case From::environment: return QStringLiteral("来自环境变量 OPENING_ENGINE");
    case From::setting: return QStringLiteral("来自设置文件%1").arg(quotedpath(command.setting));
    case From::option: break;
    }
    return QStringLiteral("来自命令行");
}

QString splitwords(const library::engine::SplitFault& fault) {
    using Split = library::engine::SplitFault::Kind;
    switch (fault.kind) {
    case Split::nul: return QStringLiteral("其中有 NUL 字节");
    case Split::backslash: return QStringLiteral("它以反斜杠结尾");
    case Split::openquote: break;
    }
    return QStringLiteral("第 %1 个字符处的引号（%2）没有闭合")
        .arg(fault.at)
        .arg(QLatin1Char(fault.quote));
}

QString settingwords(const library::engine::SettingFault& fault) {
    const QString value = enginewords(fault.value);
    if (fault.key == "time") {
        return QStringLiteral("time 的值%1不是 1 到 %2 之间的毫秒数")
            .arg(value)
            .arg(library::engine::maxtimems);
    }
    if (fault.key == "nodes") {
        return QStringLiteral("nodes 的值%1不是 1 到 %2 之间的节点数")
            .arg(value)
            .arg(library::engine::maxnodes);
    }
    return QStringLiteral("rule 的值%1不是 freestyle、standard 或 renju").arg(value);
}

QString cellwords(std::uint8_t cell) {
    return QString::fromLatin1(library::celltext(cell));
}

QString signalname(int signo) {
    switch (signo) {
    case SIGSEGV: return QStringLiteral("段错误");
    case SIGABRT: return QStringLiteral("异常中止");
    case SIGBUS: return QStringLiteral("总线错误");
    case SIGFPE: return QStringLiteral("算术错误");
    case SIGILL: return QStringLiteral("非法指令");
    case SIGKILL: return QStringLiteral("强制结束");
    case SIGTERM: return QStringLiteral("终止");
    case SIGPIPE: return QStringLiteral("管道已断开");
    default: return QString();
    }
}

}  // namespace

QString enginethinking(EngineThen then) {
    switch (then) {
    case EngineThen::store: return QStringLiteral("引擎思考中…（答复后存入评分；Esc 停止）");
    case EngineThen::add: return QStringLiteral("引擎思考中…（答复后加入它的着法；Esc 停止）");
    case EngineThen::look: break;
    }
    return QStringLiteral("引擎思考中…（Esc 停止）");
}

QString engineanswer(std::optional<int> score, std::optional<std::uint8_t> best) {
    if (!best) {
        // Decided without an engine: the last move made five, or was black's forbidden move.
        return score == 0 ? QStringLiteral("引擎评分 0（黑方禁手，已负）")
                          : QStringLiteral("引擎评分 100（五连，已胜）");
    }
    const QString move = QString::fromLatin1(library::celltext(*best));
    return score ? QStringLiteral("引擎评分 %1　最佳着法 %2").arg(*score).arg(move)
                 : QStringLiteral("引擎没有评分　最佳着法 %1").arg(move);
}

QString noengine(const std::filesystem::path& setting) {
    return QStringLiteral("还没有设置引擎。\n"
                          "F5 请一个支持 Gomocup 协议的引擎评估当前局面。按 F6 选择引擎的程序，"
                          "或者把启动引擎的命令写入设置文件%1，例如：\n\n"
                          "    mkdir -p %2\n"
                          "    echo /path/to/pbrain-rapfi > %3\n\n"
                          "或者在启动编辑器之前设置环境变量 OPENING_ENGINE。命令是程序和它的参数，"
                          "不经过 shell 执行；opening-book eval 用的是同一个设置。")
        .arg(quotedpath(setting), QString::fromStdString(setting.parent_path().string()),
             QString::fromStdString(setting.string()));
}

QString enginecommandfault(const library::engine::CommandFault& fault) {
    using Kind = library::engine::CommandFault::Kind;
    switch (fault.kind) {
    case Kind::setting:
        if (fault.failure.kind == library::Failure::Kind::notafile) {
            return QStringLiteral("引擎的设置文件%1是一个%2，不是文件，无法从中读取引擎的命令。")
                .arg(quotedpath(fault.failure.file), filetype(fault.failure.type));
        }
        return QStringLiteral("无法读取引擎的设置文件%1：%2。")
            .arg(quotedpath(fault.failure.file), systemerror(fault.failure.error));
    case Kind::noprogram:
        return QStringLiteral("引擎的命令（%1）没有写出程序。").arg(from(fault.command));
    case Kind::badsetting:
        return QStringLiteral("引擎的设置文件%1第 %2 行：%3。按 F6 可以重新设置。")
            .arg(quotedpath(fault.failure.file))
            .arg(fault.bad.line)
            .arg(settingwords(fault.bad));
    case Kind::unsplit: break;
    }
    return QStringLiteral("引擎的命令%1（%2）无法拆分成程序和参数：%3。")
        .arg(enginewords(fault.command.text), from(fault.command), splitwords(fault.split));
}

QString enginelimitbad(const QString& file, const QString& key, const QString& value,
                       const QString& range) {
    return QStringLiteral("设置文件“%1”中“%2”的值“%3”无效：它应当是 %4 之间的整数。引擎没有启动。")
        .arg(file, key, value, range);
}

QString enginerulebad(const QString& file, const QString& value) {
    return QStringLiteral("设置文件“%1”中“engine/rule”的值“%2”无效：它应当是 freestyle、standard "
                          "或 renju。引擎没有启动。")
        .arg(file, value);
}

QString enginefailure(const QString& name, const library::engine::EngineCommand& command,
                      const QString& cause, bool starting) {
    const QString engine = QStringLiteral("“%1”（%2）").arg(name, from(command));
    if (starting) {
        return QStringLiteral("无法启动引擎%1：%2。").arg(engine, cause);
    }
    return QStringLiteral("引擎%1没有给出答复：%2。\n引擎已经停止，局面和定式库都没有改动。")
        .arg(engine, cause);
}

QString enginenoscore(const std::string& bad) {
    if (!bad.empty()) {
        return QStringLiteral("引擎给出的胜率（INFO WINRATE）是%1，不在 0 到 1 之间，不是胜率，"
                              "所以这个局面没有引擎评分可以存入。")
            .arg(enginewords(bad));
    }
    return QStringLiteral("引擎没有给出胜率（INFO WINRATE），所以这个局面没有引擎评分可以存入。");
}

namespace {

// Why black may not play there, as renju players name it.
QString foulname(core::Forbidden why) {
    switch (why) {
    case core::Forbidden::overline: return QStringLiteral("长连");
    case core::Forbidden::doublefour: return QStringLiteral("四四");
    case core::Forbidden::doublethree: return QStringLiteral("三三");
    case core::Forbidden::no: break;
    }
    return {};
}

}  // namespace

QString enginepastend(const library::engine::GameEnd& end, std::uint8_t cell) {
    const std::string_view name = library::celltext(cell);
    const QString where = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    if (end.foul == core::Forbidden::no) {
        return QStringLiteral("第 %1 手（%2）已经连成五子，对局到此结束；之后的棋子不构成对局中的局面，"
                              "所以没有请引擎评估。")
            .arg(end.move)
            .arg(where);
    }
    return QStringLiteral("第 %1 手（%2）是黑方的禁手（%3），按连珠规则黑方当即判负，对局到此结束；"
                          "之后的棋子不构成对局中的局面，所以没有请引擎评估。")
        .arg(end.move)
        .arg(where, foulname(end.foul));
}

QString enginewonnomove(bool foul) {
    if (foul) {
        return QStringLiteral("这个局面的最后一手是黑方的禁手，按连珠规则对局已经结束，没有着法可以加入"
                              "定式库。");
    }
    return QStringLiteral("这个局面的最后一手已经连成五子，对局已经结束，没有着法可以加入定式库。");
}

QString enginenoroom(board::Press press, std::uint8_t best) {
    if (press == board::Press::nochildslot) {
        return QStringLiteral("这个局面已有 %1 个后续着法，定式库放不下引擎的着法 %2，没有加入。")
            .arg(core::maxchildren)
            .arg(cellwords(best));
    }
    return QStringLiteral("定式库的 %1 个节点已经用完，放不下引擎的着法 %2，没有加入。"
                          "可以先删除不需要的着法，写入定式库后再重新读取。")
        .arg(core::maxnodes)
        .arg(cellwords(best));
}

QString engineadded(std::uint8_t best, int score, bool engine) {
    if (!engine) {
        return QStringLiteral("加入了引擎的着法 %1；引擎没有评分，用了评分条的 %2。Ctrl+Z 撤销。")
            .arg(cellwords(best))
            .arg(score);
    }
    return QStringLiteral("加入了引擎的着法 %1，评分 %2。Ctrl+Z 撤销。")
        .arg(cellwords(best))
        .arg(score);
}

QString enginefollowed(std::uint8_t best, int kept, std::optional<int> engine) {
    if (!engine) {
        return QStringLiteral("定式库已有引擎的着法 %1，保留了它的评分 %2。")
            .arg(cellwords(best))
            .arg(kept);
    }
    return QStringLiteral("定式库已有引擎的着法 %1，保留了它的评分 %2（引擎的评分 %3）。")
        .arg(cellwords(best))
        .arg(kept)
        .arg(*engine);
}

QString enginedialogtitle() {
    return QStringLiteral("引擎设置");
}

QString enginedialogcommand() {
    return QStringLiteral("程序和参数：");
}

QString enginedialogchoose() {
    return QStringLiteral("选择程序…");
}

QString enginedialogchoosetitle() {
    return QStringLiteral("选择引擎程序");
}

QString enginedialoglimit() {
    return QStringLiteral("每个局面：");
}

QString enginedialogtime() {
    return QStringLiteral("思考时间（毫秒）");
}

QString enginedialognodes() {
    return QStringLiteral("节点数（每个局面最多 %1 毫秒）").arg(library::engine::nodelimittimems);
}

QString enginedialogrule() {
    return QStringLiteral("规则：");
}

QString enginerulename(core::Rule rule) {
    switch (rule) {
    case core::Rule::standard: return QStringLiteral("标准（恰好五子才胜）");
    case core::Rule::renju: return QStringLiteral("连珠（黑棋有禁手）");
    case core::Rule::freestyle: break;
    }
    return QStringLiteral("无禁手（五子或更长都胜）");
}

QString enginedialogwhere(const std::filesystem::path& setting) {
    return QStringLiteral("保存在设置文件%1中；F5、Ctrl+F5 和 opening-book eval、analyse "
                          "都用这些设置。命令是程序和它的参数，不经过 shell 执行。")
        .arg(quotedpath(setting));
}

QString enginedialogbookrule(core::Rule rule) {
    return QStringLiteral("这个定式库的注释文件规定了它的规则：%1。这里选的规则是这个定式库的，"
                          "确定后写入它的注释文件；没有规定规则的定式库仍用设置中的规则。")
        .arg(enginerulename(rule));
}

QString bookrulewritten(core::Rule rule, const std::filesystem::path& notes) {
    return QStringLiteral("定式库的规则改为%1，已写入%2。").arg(enginerulename(rule), quotedpath(notes));
}

QString enginedialogenvironment(const QString& command) {
    return QStringLiteral("注意：环境变量 OPENING_ENGINE 已经设置（%1），F5 和 opening-book "
                          "用的是它的命令，不是这里的程序；限制和规则仍然用这里的。")
        .arg(enginewords(command.toStdString()));
}

QString enginedialogunsplit(const library::engine::SplitFault& fault) {
    return QStringLiteral("命令无法拆分成程序和参数：%1。没有保存。").arg(splitwords(fault));
}

QString enginedialognoprogram() {
    return QStringLiteral("命令没有写出程序。没有保存。");
}

QString enginedialogprogram(const QString& why) {
    return QStringLiteral("%1。没有保存。").arg(why);
}

QString enginedialogbadlimit(bool time, const QString& value) {
    if (time) {
        return QStringLiteral("思考时间“%1”不是 1 到 %2 之间的整数毫秒。没有保存。")
            .arg(value)
            .arg(library::engine::maxtimems);
    }
    return QStringLiteral("节点数“%1”不是 1 到 %2 之间的整数。没有保存。")
        .arg(value)
        .arg(library::engine::maxnodes);
}

QString enginedialogunwritten(const library::Failure& failure) {
    const QString file = quotedpath(library::engine::settingfile());
    switch (failure.kind) {
    case library::Failure::Kind::readonly:
        return QStringLiteral("设置文件%1是只读的，它的权限不允许写入。没有保存。").arg(file);
    case library::Failure::Kind::notafile:
        return QStringLiteral("设置文件%1是一个%2，不是文件。没有保存。")
            .arg(file, filetype(failure.type));
    case library::Failure::Kind::file:
        return QStringLiteral("无法写入设置文件%1：%2。没有保存。")
            .arg(file, systemerror(failure.error));
    default: break;
    }
    return QStringLiteral("%1没有保存。").arg(cause(failure));
}

QString engineprogramfault(const library::engine::ProgramFault& fault) {
    using Kind = library::engine::ProgramFault::Kind;
    const QString program = quotedpath(fault.program);
    switch (fault.kind) {
    case Kind::notonpath:
        return QStringLiteral("PATH 的文件夹中没有名为“%1”的程序")
            .arg(QString::fromStdString(fault.name));
    case Kind::unreachable:
        return QStringLiteral("程序%1：%2")
            .arg(program, systemerror(std::error_code(fault.error, std::generic_category())));
    case Kind::folder: return QStringLiteral("%1是一个文件夹，不是程序").arg(program);
    case Kind::notregular:
        return QStringLiteral("%1是一个%2，不是程序").arg(program, filetype(fault.type));
    case Kind::notexecutable: return QStringLiteral("程序%1没有执行权限").arg(program);
    }
    return program;
}

QString enginecannotrun(const std::filesystem::path& program, const QString& why) {
    return QStringLiteral("系统无法运行%1（系统的说明：%2）").arg(quotedpath(program), why);
}

QString engineended(int code, bool killed, const QString& lastwords) {
    QString text;
    if (killed) {
        const QString name = signalname(code);
        text = name.isEmpty() ? QStringLiteral("它被信号 %1 终止了").arg(code)
                              : QStringLiteral("它被信号 %1（%2）终止了").arg(code).arg(name);
    } else {
        text = QStringLiteral("它退出了，退出状态为 %1").arg(code);
    }
    if (!lastwords.isEmpty()) {
        text += QStringLiteral("；它在标准错误上的最后一行是“%1”").arg(lastwords);
    }
    return text;
}

QString enginesilent(library::engine::Conversation::Phase phase, int ms,
                     const library::engine::Limits& limits) {
    using Phase = library::engine::Conversation::Phase;
    switch (phase) {
    case Phase::starting:
        return QStringLiteral("它在 %1 毫秒内没有回答 START %2").arg(ms).arg(core::boardsize);
    case Phase::probing: return QStringLiteral("它在 %1 毫秒内没有回答 ABOUT").arg(ms);
    case Phase::ruling:
        return QStringLiteral("它在 %1 毫秒内没有回答 INFO rule 之后的 ABOUT").arg(ms);
    case Phase::trying: return QStringLiteral("它在 %1 毫秒内没有回答 YXNBEST").arg(ms);
    case Phase::closing:
        return QStringLiteral("它回答 YXNBEST 后在 %1 毫秒内没有回答随后的 ABOUT").arg(ms);
    case Phase::fencing:
        return QStringLiteral("它给出着法后在 %1 毫秒内没有回答随后的 ABOUT").arg(ms);
    case Phase::thinking:
    case Phase::ready:
    case Phase::failed: break;
    }
    return QStringLiteral("它在 %1 毫秒内没有给出着法（思考时间 %2 毫秒，另有 %3 毫秒的宽限）")
        .arg(ms)
        .arg(limits.timems)
        .arg(library::engine::graceof(limits));
}

QString engineprotocol(const library::engine::Conversation& talk) {
    using Fault = library::engine::Conversation::Fault;
    const QString words = enginewords(talk.faultline());
    switch (talk.faultkind()) {
    case Fault::refusedstart:
        return QStringLiteral("它不接受 %1 × %1 的棋盘：对 START %1 的答复是%2")
            .arg(core::boardsize)
            .arg(words);
    case Fault::notok:
        return QStringLiteral("它对 START %1 的答复是%2，不是 OK").arg(core::boardsize).arg(words);
    case Fault::refusedrule:
        return QStringLiteral("它不接受所给的规则：对 INFO rule 的答复是%1").arg(words);
    case Fault::unasked: return QStringLiteral("它在没有被问到时输出了%1").arg(words);
    case Fault::refusedposition: return QStringLiteral("它拒绝了这个局面：%1").arg(words);
    case Fault::nomove: return QStringLiteral("它的答复%1不是棋盘上的着法").arg(words);
    case Fault::takencell: return QStringLiteral("它的答复%1是一个已经有棋子的点").arg(words);
    case Fault::twice:
        return QStringLiteral("它对这个局面答复了两次，先是%1，然后是%2")
            .arg(enginewords(talk.firstanswer()), words);
    case Fault::strayline:
        return QStringLiteral("它在着法%1之后、回答 ABOUT 之前输出了%2")
            .arg(enginewords(talk.firstanswer()), words);
    case Fault::none: break;
    }
    return words;
}

QString enginetoolong() {
    return QStringLiteral("它输出了一行超过 %1 KiB 还没有结束的文字，这不是任何答复")
        .arg(library::engine::maxlinebytes / 1024);
}

QString engineinputgone() {
    return QStringLiteral("它关闭了自己的输入，不再读取发给它的命令");
}

QString enginenofolder(const library::Failure& failure) {
    return QStringLiteral("无法在临时文件夹中为它建立工作文件夹%1（%2）")
        .arg(quotedpath(failure.file), systemerror(failure.error));
}

QString enginereadfailure(const QString& why) {
    return QStringLiteral("读取它的输出时出错（%1）").arg(why);
}

namespace {

// A whole path with the home folder written ~.
QString homepath(const std::filesystem::path& file, const std::string& home) {
    const std::string path = file.string();
    std::string folder = home;
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    if (!folder.empty() && folder != "/" && path.size() > folder.size() &&
        path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/') {
        return QLatin1Char('~') + QString::fromStdString(path.substr(folder.size()));
    }
    return QString::fromStdString(path);
}

}  // namespace

QString bookcaption(const std::filesystem::path& book, const std::string& home) {
    if (book.filename() != library::libname) {
        return QStringLiteral(" — %1").arg(QString::fromStdString(book.filename().string()));
    }
    return QStringLiteral(" — %1").arg(homepath(book, home));
}

QString recententry(int number, const std::filesystem::path& book, const std::string& home) {
    QString path = homepath(book, home);
    path.replace(QLatin1Char('&'), QStringLiteral("&&"));  // a lone & would underline a letter
    return QStringLiteral("&%1 %2").arg(number).arg(path);
}

QString newbookquestion(const std::filesystem::path& book) {
    return QStringLiteral("没有找到定式库%1。\n新建一个空的定式库吗？选“取消”，编辑器不启动，"
                          "也不创建任何文件。")
        .arg(quotedpath(book));
}

QString openquestion(const std::filesystem::path& book) {
    return QStringLiteral("定式库有未写入的修改。打开另一个定式库之前，先把它写入%1吗？\n"
                          "选“不写入”，这些修改会丢失。")
        .arg(quoted(book));
}

QString opentitle() {
    return QStringLiteral("打开定式库");
}

QString openfilters() {
    return QStringLiteral("定式库 (*.lib);;所有文件 (*)");
}

QString bookgone(const std::filesystem::path& file) {
    return QStringLiteral("定式库%1已经不在了，没有打开，也没有新建它；"
                          "它已从最近打开的定式库中去掉。")
        .arg(quotedpath(file));
}

QString norecentbooks() {
    return QStringLiteral("（还没有打开过其他定式库）");
}

namespace {

// What a source is, in words, and the name import's --format gives its form.
std::pair<QString, QLatin1String> sourceform(library::SourceKind kind) {
    using Kind = library::SourceKind;
    switch (kind) {
    case Kind::renlib: return {QStringLiteral("RenLib 的定式库"), QLatin1String("renlib")};
    case Kind::sgf: return {QStringLiteral("SGF 棋谱"), QLatin1String("sgf")};
    case Kind::psq: return {QStringLiteral("Piskvork 的棋谱（psq）"), QLatin1String("psq")};
    case Kind::text:
    case Kind::book:  // neither a book nor bytes of no form is named here
    case Kind::unknown: break;
    }
    return {QStringLiteral("着法的文字（每行一条线路，例如 h8 i9 j10）"), QLatin1String("text")};
}

}  // namespace

QString sourcecause(const std::filesystem::path& file, library::SourceKind kind,
                    const std::filesystem::path& into) {
    const auto [what, format] = sourceform(kind);
    std::error_code ignored;
    const std::filesystem::path source = std::filesystem::absolute(file, ignored);
    const std::filesystem::path target = std::filesystem::absolute(into, ignored);
    const QString head =
        QStringLiteral("%1是%2，不是本编辑器的定式库文件。").arg(quoted(file), what);
    if (source.lexically_normal() == target.lexically_normal()) {
        std::filesystem::path made = source;
        made.replace_filename(source.stem().string() + "-book.lib");
        return head + QStringLiteral("要用它做一个定式库，在终端里运行：\n\n"
                                     "    opening-book import --format %1 %2 %3\n\n"
                                     "再用编辑器打开%4。")
                          .arg(format, shellword(source), shellword(made), quoted(made));
    }
    return head + QStringLiteral("要把其中的线路加入定式库%1，在终端里运行：\n\n"
                                 "    opening-book import --add --format %2 %3 %4")
                      .arg(quoted(into), format, shellword(source), shellword(target));
}

namespace {

QString wholepath(const std::filesystem::path& file) {
    std::error_code ignored;
    return quotedpath(std::filesystem::absolute(file, ignored).lexically_normal());
}

// Another book's lines added to the tree: the new moves, and those the tree held with another
// score (its own kept); nothing written yet.
QString linesadded(const QString& from, const std::filesystem::path& book, int added,
                   std::size_t conflicts) {
    QString text = QStringLiteral("已把%1中的 %2 手新着法加进编辑器中的定式库，还没有写入%3。")
                       .arg(from)
                       .arg(added)
                       .arg(quoted(book));
    if (conflicts > 0) {
        text += QStringLiteral("\n两边都有、评分不同的 %1 手保留了定式库的评分。").arg(conflicts);
    }
    return text;
}

// What a book holds that the tree lacks, in words: "3 条线路", "2 手不同的评分", both.
QString lackwords(const library::Lacking& lacks) {
    QStringList parts;
    if (lacks.lines > 0) {
        parts << QStringLiteral("%1 条线路").arg(lacks.lines);
    }
    if (lacks.scores > 0) {
        parts << QStringLiteral("%1 手不同的评分").arg(lacks.scores);
    }
    return parts.join(QStringLiteral("和 "));
}

}  // namespace

QString sourcequestion(const std::filesystem::path& file, library::SourceKind kind,
                       const std::filesystem::path& into) {
    return QStringLiteral("%1是%2，不是本编辑器的定式库文件。\n"
                          "选“添加到定式库”：把其中的线路加进编辑器中的定式库%3（两边都有的着法"
                          "保留定式库的评分）；写入定式库之前不会改动任何文件，Ctrl+Z 可以撤销。\n"
                          "选“作为新定式库打开”：先选择新定式库文件的位置，用它的线路写成新的"
                          "定式库，再打开它。\n"
                          "选“取消”：什么都不做。")
        .arg(quoted(file), sourceform(kind).first, quoted(into));
}

QString newbooktitle() {
    return QStringLiteral("新定式库保存为");
}

namespace {

// What an import of the source did not keep and where its lines ended early, as lines of a box
// (each beginning with a line break); and how many new moves got the default score.
QString sourcenotes(const library::SourceRead& source) {
    QStringList dropped;
    QString ended;
    std::size_t below = 0;
    const auto count = [&](std::size_t n, const QString& what) {
        if (n > 0) {
            dropped << what.arg(n);
        }
    };
    if (const auto* r = std::get_if<library::RenlibRead>(&source.read)) {
        count(r->comments, QStringLiteral("%1 条注释"));
        count(r->marks, QStringLiteral("%1 个标记"));
        count(r->boardtexts, QStringLiteral("%1 处棋盘文字"));
        below = r->passes + r->offboard + r->takencell + r->nomove > 0 ? r->below : 0;
    } else if (const auto* g = std::get_if<library::SgfRead>(&source.read)) {
        count(g->comments, QStringLiteral("%1 条注释"));
        count(g->values, QStringLiteral("%1 个 V[] 值"));
        below = g->passes + g->offboard + g->takencell + g->outofturn + g->setup > 0 ? g->below : 0;
    } else if (const auto* p = std::get_if<library::PsqRead>(&source.read)) {
        below = p->offboard + p->takencell + p->unreadable > 0 ? p->below : 0;
    }
    QString text;
    if (const std::size_t n = source.defaulted().size(); n > 0) {
        text += QStringLiteral("\n原文件中 %1 手没有评分，新加的着法按 %2 记。")
                    .arg(n)
                    .arg(library::defaultsourcescore);
    }
    if (!dropped.isEmpty()) {
        text += QStringLiteral("\n没有保留：%1。").arg(dropped.join(QStringLiteral("、")));
    }
    if (below > 0) {
        text += QStringLiteral("\n有的线路提前结束（停一手、棋盘外或重复的点、不是着法的条目等），"
                               "之后的 %1 手没有加入。")
                    .arg(below);
    }
    return text;
}

}  // namespace

QString sourceadded(const std::filesystem::path& file, const library::SourceRead& source,
                    const std::filesystem::path& book, int added, std::size_t conflicts) {
    return linesadded(quoted(file), book, added, conflicts) + sourcenotes(source);
}

QString sourcemade(const std::filesystem::path& file, const library::SourceRead& source,
                   const std::filesystem::path& book, int nodes) {
    return QStringLiteral("已用%1做成新的定式库%2（%3 个节点），并打开了它。")
               .arg(quoted(file), quotedpath(book))
               .arg(nodes) +
           sourcenotes(source);
}

QString sourcerefused(const std::filesystem::path& file, const library::SourceRead& source) {
    QString text = QStringLiteral("无法读取%1中的线路，什么都没有改动：%2")
                       .arg(quoted(file), QString::fromStdString(source.fault));
    if (source.toolarge) {
        text += QStringLiteral("\n它放不下（定式库最多 %1 个节点，一个局面最多 %2 个后续着法）；"
                               "可以在终端里用 opening-book import --depth 只取每条线路的前几手。")
                    .arg(core::maxnodes)
                    .arg(core::maxchildren);
    }
    return text;
}

QString sourceunreadable(const std::filesystem::path& file, const library::Failure& failure) {
    return QStringLiteral("无法读取%1，什么都没有改动：%2").arg(quoted(file), cause(failure));
}

QString sourcenotmade(const std::filesystem::path& file, const std::filesystem::path& book) {
    return QStringLiteral("%1里没有线路，而%2已有线路，没有用它覆盖，什么都没有改动。")
        .arg(quoted(file), quotedpath(book));
}

QString sourcenotover(const std::filesystem::path& file) {
    return QStringLiteral("新定式库不能写在%1本身上面，什么都没有改动；请选另一个文件名。")
        .arg(quoted(file));
}

QString pastenotacell(const QString& token) {
    return QStringLiteral(
               "粘贴的“%1”不是棋盘上的点（列 a–o、行 1–15，例如 h8；或者 SGF 的两个字母，"
               "例如 hh），没有走棋。")
        .arg(token);
}

QString pastebadscore(const QString& token) {
    return QStringLiteral("粘贴的“%1”中的评分不是 0–255 之间的整数，没有走棋。").arg(token);
}

QString pastetwice(const QString& token) {
    return QStringLiteral("粘贴的线路中，“%1”这个点出现了两次，这不是一条线路，没有走棋。")
        .arg(token);
}

QString pasterows(int rows) {
    return QStringLiteral("剪贴板中的文字有 %1 行；一次只能粘贴一条线路，没有走棋。").arg(rows);
}

QString pastenothing() {
    return QStringLiteral("剪贴板中没有着法（例如 h8 i9 j10），没有走棋。");
}

QString pastenoroom(board::Press press) {
    if (press == board::Press::nochildslot) {
        return QStringLiteral("这条线路要在一个已有 %1 个后续着法的局面中添加新的着法，"
                              "定式库放不下，没有走棋。")
            .arg(core::maxchildren);
    }
    return QStringLiteral("这条线路的新着法需要的节点比定式库剩下的多（定式库最多 %1 个节点），"
                          "没有走棋。可以先删除不需要的着法，写入定式库后再重新读取。")
        .arg(core::maxnodes);
}

QString deletequestion(int moves) {
    return QStringLiteral("删除当前点会从定式库中去掉 %1 个节点：这一手和它后面的所有着法。\n"
                          "确定要删除吗？删除之后可以用 Ctrl+Z 恢复。")
        .arg(moves);
}

QString deletedwords(int moves) {
    return QStringLiteral("删除了 %1 个节点（这一手和它后面的着法）。按 Ctrl+Z 可以恢复。")
        .arg(moves);
}

QString asideoffer(const std::filesystem::path& file, const std::filesystem::path& book,
                   const library::Lacking& lacks) {
    const QString holds =
        lacks.lines == 0 && lacks.scores == 0
            ? QStringLiteral("它的线路和评分%1里都已经有了。").arg(quoted(book))
            : QStringLiteral("其中有 %1是%2里没有的。").arg(lackwords(lacks), quoted(book));
    return QStringLiteral("编辑器上次没有正常退出（例如收到 SIGTERM 或桌面会话结束），"
                          "未写入的修改另存在%1。%2\n"
                          "选“合并到定式库”：把它的线路加进编辑器中的定式库（两边都有的着法保留"
                          "定式库的评分）；写入定式库之前不会改动任何文件，Ctrl+Z 可以撤销。\n"
                          "选“以后再说”：这次不处理，下次启动时还会提示。\n"
                          "选“删除它”：删除这个文件。")
        .arg(wholepath(file), holds);
}

QString asidemerged(const std::filesystem::path& file, const std::filesystem::path& book, int added,
                    std::size_t conflicts) {
    return linesadded(wholepath(file), book, added, conflicts) +
           QStringLiteral("\n写入定式库后，下次启动不再提示这个文件；它留在原处，"
                          "不再需要时可以删除。");
}

QString asideremovequestion(const std::filesystem::path& file, const library::Lacking& lacks) {
    return QStringLiteral("%1中有 %2是定式库里没有的，删除它，这些修改就找不回来了。仍然删除吗？")
        .arg(wholepath(file), lackwords(lacks));
}

QString asideremovefailure(const std::filesystem::path& file, const std::error_code& error) {
    return QStringLiteral("无法删除%1：%2").arg(wholepath(file), systemerror(error));
}

QString asideunreadable(const std::filesystem::path& file, const library::Failure& failure) {
    return QStringLiteral("未写入的修改另存在%1，但它不是完好的定式库：%2\n"
                          "没有合并它，文件留在原处。它能读出的着法可以在终端里取出：\n"
                          "opening-book salvage %3 %4")
        .arg(wholepath(file), cause(failure), shellword(file),
             shellword(file.string() + ".salvaged.lib"));
}

QString addnoroom(bool toomanycontinuations) {
    return QStringLiteral("无法添加，编辑器中的定式库保持不变：%1")
        .arg(toomanycontinuations
                 ? QStringLiteral("添加后有的局面会超过 %1 个后续着法。").arg(core::maxchildren)
                 : QStringLiteral("添加后会超过定式库的 %1 个节点。").arg(core::maxnodes));
}

}  // namespace ui
