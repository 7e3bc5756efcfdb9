// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the window says, in its own language: each message a function, its English written with
// ui::said in messages.cpp and its words in po/zh_CN.po (ui/words.h), a fault the library words
// in the library's words inside the window's sentence.

#include "board/board.h"
#include "library/analysis/book_merge.h"
#include "library/disk/book_file.h"
#include "library/engine/engine_command.h"
#include "library/engine/engine_process.h"
#include "library/engine/gomocup.h"
#include "library/exchange/source_kind.h"
#include "library/exchange/source_read.h"
#include "library/notes/notes_file.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace ui {

// The application's title, on the window's message boxes.
QString apptitle();

// A refused load: at start-up the editor goes on with the empty book; from the button the tree
// in memory stays as it was. because, when given, says why in place of the failure's own words
// (a file that is no book but another form, sourcecause).
QString loadfailure(const library::Failure& failure, bool atstartup,
                    const QString& because = QString());
// A save that failed; book is the book's name, as the window edits it.
QString savefailure(const library::Failure& failure, const std::filesystem::path& book);
// The system's reason in the window's language: the common errno values in words, any other as
// its number with the system's own text.
QString systemerror(const std::error_code& error);
// After a save in a folder whose file system does not lock (some network file systems).
QString nofolderlock(const std::filesystem::path& book);
// A save that first kept the file it replaced, because that was not the book last read or
// written; it says how to bring back what that file holds.
QString keptcopy(const library::Book::Kept& kept, const std::filesystem::path& book);
// A save that found the book changed on disk since it was read or written, the question with
// the answers 合并, 覆盖 and 取消, each said with what becomes of the other side's work.
QString changedquestion(const std::filesystem::path& book);
// After 合并: the book written with added moves of the disk's version; conflicts of them the
// tree held with another score (its own kept); notes, the comments and labels of the disk's
// version added to the window's.
QString merged(const std::filesystem::path& book, int added, std::size_t conflicts,
               std::size_t notes = 0);
// 合并 that could not be done: the book on disk is not sound (unsound), the moves together do not
// fit the tables, or the notes file on disk cannot be read (notes: why).
QString mergerefused(const std::filesystem::path& book, const library::Failure* unsound,
                     bool toomanycontinuations, const QString& notes = QString());
// For Press::nochildslot and Press::norecord.
QString noroom(board::Press press);
// For Press::stale: the history did not match the tree and is gone.
QString stalehistory();
// The per-user settings (the scores view) could not be written to file.
QString settingsfailure(const QString& file);
// Before unsaved work would be dropped, the question with the answers 写入, 不写入 and 取消: on
// "退出" or the close button, and on "读取澜枰定式库".
QString exitquestion(const std::filesystem::path& book);
QString loadquestion(const std::filesystem::path& book);

// Why the editor ends without asking, for the lines on standard error below: a signal, the end
// of the desktop session, the display gone.
QString signalreason(int signo);
QString sessionreason();
QString displayreason();
// On standard error, one line each, ending in a line break: where the unsaved work went (the
// book untouched); why it could not be written there; that it could be written nowhere.
QString asidewritten(const std::filesystem::path& written, const std::filesystem::path& book,
                     const QString& reason);
QString asidefailure(const library::Failure& failure, const QString& reason);
QString asidelost(const QString& reason);

// A failure in words, without what the program did about it.
QString failuretext(const library::Failure& failure);

// opening-editor --picture, on standard error: OUT is not named .png or .svg; OUT is there and
// is not an earlier picture that nobody changed since; MOVES holds no cell or a cell twice; the
// book could not be read; OUT could not be written; with --force, where OUT was kept; OUT's file
// system keeps no mark, so the next picture over it needs --force.
QString picturename(const std::filesystem::path& out);
QString picturenotreplaced(const std::filesystem::path& out);
QString notamove(const QString& token);
QString movetwice(const QString& token);
QString picturebook(const QString& why);
QString picturewrite(const std::filesystem::path& out, const QString& why);
QString picturekept(const std::filesystem::path& out, const std::filesystem::path& kept);
QString pictureunmarked(const std::filesystem::path& out);
// The command line cannot be read (a message of parsearguments).
QString usageerror(const QString& why);

// The per-user book folder cannot be made or entered; the editor does not start.
QString bookfolderfailure(const std::filesystem::path& folder, const std::error_code& error);

// Under the pointer on the board: a stone with its move number and score; a marked cell with the
// continuation's score and the number of the book's lines through it.
QString stonetip(int number, int score);
QString continuationtip(int score, int lines);

// What the window does with the engine's answer once it comes: shows it (F5), stores its score
// into the current move (Shift+F5), adds its move to the book (Ctrl+F5).
enum class EngineThen { look, store, add };

// Asking an engine (F5, Shift+F5, Ctrl+F5). The caption's part while it thinks (then: what is
// done with the answer once it comes) and once it answered (score for the player who made the
// last move; best a packed cell, nullopt for a position won by five in a row).
QString enginethinking(EngineThen then);
QString engineanswer(std::optional<int> score, std::optional<std::uint8_t> best);
// The boxes: no engine is set (setting is the setting file, installed where get-engine.sh
// installs one); the setting file cannot be read,
// or the command cannot be split or names no program; a limit in the settings file that
// does not read; the engine could not be started (starting) or gave no answer;
// it answered without a win rate (or with a value that is none, bad), so there is no score to
// store.
QString noengine(const std::filesystem::path& setting, const std::filesystem::path& installed);
QString enginecommandfault(const library::engine::CommandFault& fault);
QString enginelimitbad(const QString& file, const QString& key, const QString& value,
                       const QString& range);
QString enginerulebad(const QString& file, const QString& value);
QString enginefailure(const QString& name, const library::engine::EngineCommand& command,
                      const QString& cause, bool starting);
QString enginenoscore(const std::string& bad);
// The position was played on past a five (move number, a packed cell): no engine is asked.
// F5 on a position played on past the move that ended the game (a five, or under renju black's
// move onto a forbidden point).
QString enginepastend(const library::engine::GameEnd& end, std::uint8_t cell);
// Ctrl+F5: the position is won, so there is no move to add; the tables have no room for the
// engine's move (Press::nochildslot, Press::norecord; best a packed cell). The line under the
// board afterwards: the move added with its score (engine: the engine's; otherwise the bar's, as
// the engine gave none), or the book's move followed, its score kept (the engine's beside it,
// when it gave one).
QString enginewonnomove(bool foul);
QString enginenoroom(board::Press press, std::uint8_t best);
QString engineadded(std::uint8_t best, int score, bool engine);
QString enginefollowed(std::uint8_t best, int kept, std::optional<int> engine);

// The engine's settings (F6): the dialog's title and its words; that OPENING_ENGINE comes before
// the setting file's command; why what it holds is not written: the command does not split,
// names no program, or its program cannot be run (why, engineprogramfault's words); a limit that
// is no number in its range; the setting file could not be written.
QString enginedialogtitle();
QString enginedialogcommand();
QString enginedialogchoose();
QString enginedialogchoosetitle();
QString enginedialoglimit();
QString enginedialogtime();
QString enginedialognodes();
QString enginedialogrule();
QString enginerulename(core::Rule rule);
QString enginedialogwhere(const std::filesystem::path& setting);
QString enginedialogenvironment(const QString& command);
// In the dialog, for a book whose notes name its rule: the rule chosen there is the book's.
QString enginedialogbookrule(core::Rule rule);
// Under the board once the dialog gave the book another rule, written to its notes file.
QString bookrulewritten(core::Rule rule, const std::filesystem::path& notes);
QString enginedialogunsplit(const library::engine::SplitFault& fault);
QString enginedialognoprogram();
QString enginedialogprogram(const QString& why);
QString enginedialogbadlimit(bool time, const QString& value);
QString enginedialogunwritten(const library::Failure& failure);
// What an engine did, for enginefailure: why its program cannot be run, found before it starts
// (not on PATH, missing, a folder, another kind of file, no execute permission); the
// system could not run it (Qt's reason); it ended (its exit status, or the signal that killed
// it, and the last line it printed on standard error); it gave no answer in time; it broke the
// protocol; it printed a line without end; it closed its input; no folder could be made for it;
// its output could not be read.
QString engineprogramfault(const library::engine::ProgramFault& fault);
QString enginecannotrun(const std::filesystem::path& program, const QString& why);
QString engineended(int code, bool killed, const QString& lastwords);
QString enginesilent(library::engine::Conversation::Phase phase, int ms,
                     const library::engine::Limits& limits);
QString engineprotocol(const library::engine::Conversation& talk);
QString enginetoolong();
QString engineinputgone();
QString enginenofolder(const library::Failure& failure);
QString enginereadfailure(const QString& why);

// What follows the window's caption to name the book: " — " and the book's file name, or its whole
// path (the home folder as ~) where the name says nothing: every folder's book is named
// Opening.lib, the per-user book and a terminal's among them. book is absolute; home may be empty.
QString bookcaption(const std::filesystem::path& book, const std::string& home);
// A FILE named on the command line that is not there: made only when the user says 新建.
QString newbookquestion(const std::filesystem::path& book);

// Another book: the question before unsaved work is dropped for it (Ctrl+O, the recent books, a
// drop); the file dialog's title and its filters; a recent book no longer there (taken off the
// list); the recent books' menu when it has none.
QString openquestion(const std::filesystem::path& book);
QString opentitle();
QString openfilters();
QString bookgone(const std::filesystem::path& file);
QString norecentbooks();
// An entry of the recent books' menu: its number (the key that picks it) and the book's whole
// path, the home folder as ~.
QString recententry(int number, const std::filesystem::path& book, const std::string& home);
// A file that is no book but one of the forms opening-book import reads: what it is, and the
// command that adds it to the book into (or, when into is the file itself, makes a book of it).
QString sourcecause(const std::filesystem::path& file, library::SourceKind kind,
                    const std::filesystem::path& into);
// Such a file dropped, opened or named: the question with the answers 添加到定式库 (into the book
// into), 作为新定式库打开 and 取消; the title of the dialog that names the new book. Then: its
// lines added to the tree (the new moves, those the book held with another score); a new book
// made of it and opened (its nodes); each with what the source held that was not kept. Or: it
// could not be read as its form (the reader's words, and whether it is too large); it could not
// be read at all; it holds no line and the file chosen is a book with lines; the new book was
// to be the source itself.
QString sourcequestion(const std::filesystem::path& file, library::SourceKind kind,
                       const std::filesystem::path& into);
QString newbooktitle();
QString sourceadded(const std::filesystem::path& file, const library::SourceRead& source,
                    const std::filesystem::path& book, int added, std::size_t conflicts);
QString sourcemade(const std::filesystem::path& file, const library::SourceRead& source,
                   const std::filesystem::path& book, int nodes);
QString sourcerefused(const std::filesystem::path& file, const library::SourceRead& source);
QString sourceunreadable(const std::filesystem::path& file, const library::Failure& failure);
QString sourcenotmade(const std::filesystem::path& file, const std::filesystem::path& book);
QString sourcenotover(const std::filesystem::path& file);
// The file chosen for the new book is not a book (kind, by its bytes), and was not written over.
QString sourcenotabook(const std::filesystem::path& book, library::SourceKind kind);

// Ctrl+V of what is no line the book can take, each refused whole: a word that is no cell, a
// score out of 0..255, a cell twice, more than one row of text, nothing at all; a line the
// tables have no room for (Press::nochildslot, Press::norecord).
QString pastenotacell(const QString& token);
QString pastebadscore(const QString& token);
QString pastetwice(const QString& token);
QString pasterows(int rows);
QString pastenothing();
QString pastenoroom(board::Press press);

// A delete of more moves than a slip of the hand should take, asked first (删除 / 取消); after a
// delete of more than one move, the line under the board: how many went, and that Ctrl+Z brings
// them back.
QString deletequestion(int moves);
QString deletedwords(int moves);

// The book's notes in the window. Its notes file could not be read at a load (failure) or is no
// notes file (fault): the window then shows, edits and writes no note. F3 then. The dialog that
// edits the current move's comment (number 0: the empty board's), its title and what it asks.
// A save that first kept the notes file it replaced: it was not the version last read or
// written, or it held remarks a written notes file does not keep.
QString notesunreadable(const std::filesystem::path& file, const library::NotesLook& look);
// Why the notes file cannot be read (a failure, or what is wrong where), for these boxes and
// 合并's refusal.
QString notescause(const std::filesystem::path& file, const library::NotesLook& look);
QString notesnotread(const std::filesystem::path& file);
QString commenttitle();
QString commentprompt(int number, std::uint8_t cell);
QString notekeptcopy(const library::Book::Kept& kept, const std::filesystem::path& book);
// Under the pointer: a label of the position, and a continuation's comment, added to its tip.
QString labeltip(const QString& text);
QString commenttip(const QString& comment);

// The controls' tooltips, each naming the key that does the same.
QString scoreboxtip();                               // Text1
QString storetip();                                  // Command5, "修改当前着法评分"
QString deletetip();                                 // Command7, "删除当前点"
QString loadtip(const std::filesystem::path& book);  // Command1, "读取澜枰定式库"
QString savetip(const std::filesystem::path& book);  // Command2, "写入澜枰定式库"
QString exittip();                                   // Command3, "退出"

// Work left aside by an editor that ended without asking, offered at start-up (合并到定式库 /
// 以后再说 / 删除它): what it holds that the book lacks; after 合并到定式库, the new moves and
// those the book holds with another score (the book's kept), nothing written yet; the question
// before its file is removed, when the book lacks some of what it holds; a file that could not
// be removed; one that is no sound book (left as it is, with the salvage that reads it).
QString asideoffer(const std::filesystem::path& file, const std::filesystem::path& book,
                   const library::Lacking& lacks);
QString asidemerged(const std::filesystem::path& file, const std::filesystem::path& book, int added,
                    std::size_t conflicts);
QString asideremovequestion(const std::filesystem::path& file, const library::Lacking& lacks);
QString asideremovefailure(const std::filesystem::path& file, const std::error_code& error);
QString asideunreadable(const std::filesystem::path& file, const library::Failure& failure);
// Lines of another book the tables cannot hold with the tree's: more continuations of a
// position than a node has slots, or more nodes than the table has records.
QString addnoroom(bool toomanycontinuations);

}  // namespace ui
