// SPDX-License-Identifier: GPL-3.0-or-later
#include "board/board.h"

#include "board/board_geometry.h"
#include "core/tree_walk.h"

#include <algorithm>

namespace board {

// Turns the editor's state into a picture and carries out the presses that change that state.
// describe gathers the position into a Scene, refreshscr adds notes and the engine's move, and
// draw paints the result. The presses share state_, where moveno is the number of the next stone:
// stones 1 to moveno - 1 stand on the board, and 1 means it is empty. The board, movehist and the
// current tree node have to move together, so a stone is written to both arrays before addmovelist
// and moveno rises last, while going back runs takeback and then the tree step.
Scene describe(const core::EditorState& state, bool scores, core::Rule rule, bool forbidden) {
    Scene scene;
    scene.scores = scores;
    // On an empty board this is 0, a number no stone carries, so draw highlights nothing.
    scene.last = state.moveno - 1;
    for (int x = 0; x < core::boardsize; ++x) {
        for (int y = 0; y < core::boardsize; ++y) {
            if (const int n = state.board[x][y]; n != 0) {
                scene.stones[static_cast<std::size_t>(scene.stonecount++)] = {
                    static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), n};
            }
        }
    }
    // Every continuation, in whichever of the slots it stands.
    const std::int32_t best = core::bestchild(state, state.curnode);
    for (const std::int32_t child : state.movelist[static_cast<std::size_t>(state.curnode)].next) {
        // 0 marks an empty slot: record 0 is the root, which is nobody's continuation.
        if (child == 0) {
            continue;
        }
        const core::movenode& c = state.movelist[static_cast<std::size_t>(child)];
        if (c.x < core::boardsize && c.y < core::boardsize) {
            if (child == best) {
                // An index into marks, not a slot number, because empty slots are skipped: with
                // slots {0, 7, 0, 9} and 9 the best, one mark is already stored and best becomes
                // 1.
                scene.best = scene.markcount;
            }
            scene.marks[static_cast<std::size_t>(scene.markcount++)] = {c.x, c.y, c.score};
        }
    }
    scene.fives = core::fiveruns(state, rule);
    // Forbidden points concern black alone, who moves when moveno is odd (61 after 60 stones), and
    // no longer matter once a five stands. fives must therefore be filled in first.
    if (forbidden && rule == core::Rule::renju && state.moveno % 2 == 1 && scene.fives.count == 0) {
        scene.forbidden = core::forbiddencells(core::Stones(state));
    }
    return scene;
}

std::vector<core::histentry> Board::line() const {
    // movehist is indexed by stone number, so entry 0 is left out: with moveno 4 the line is
    // entries 1, 2 and 3.
    return {state_.movehist.begin() + 1, state_.movehist.begin() + state_.moveno};
}

bool Board::shows(const std::vector<core::histentry>& line) const {
    // Comparing the lengths first keeps std::equal within the stones played. The order counts: the
    // same stones reached by another order do not match.
    return static_cast<int>(line.size()) == state_.moveno - 1 &&
           std::equal(line.begin(), line.end(), state_.movehist.begin() + 1,
                      [](const core::histentry& a, const core::histentry& b) {
                          return a.x == b.x && a.y == b.y;
                      });
}

void Board::refreshscr() {
    Scene scene = describe(state_, scores_, rule_, forbidden_);
    if (notes_ != nullptr) {
        notes_->annotate(state_, scene);
        placelabels(scene);
    }
    // The engine's move is drawn only while the board holds the very line it belongs to. After a
    // step away it stays in engine_ but is not shown.
    if (engine_ && shows(engine_->line)) {
        scene.engine = Scene::Point{engine_->move.x, engine_->move.y};
    }
    draw(scene, surface_, state_.textrect);
}

// Stones and their outlines first, then the line through five (under the numbers, so they stay
// legible), the numbers, the marks, the forbidden points, and the engine's move on top of
// everything.
void draw(const Scene& scene, Surface& surface, core::textbox& textrect) {
    surface.clear();
    for (int i = 0; i < scene.stonecount; ++i) {
        const Scene::Stone& s = scene.stones[static_cast<std::size_t>(i)];
        if (s.number % 2 == 1) {
            surface.dot(stonediameter, black, centreof(s.x), centreof(s.y));
        } else {
            surface.dot(stonediameter, white, centreof(s.x), centreof(s.y));
            surface.circle(black, centreof(s.x), centreof(s.y) + outlinedrop, outlineradius);
        }
    }
    for (int i = 0; i < scene.fives.count; ++i) {
        const core::Run& run = scene.fives.runs[static_cast<std::size_t>(i)];
        surface.segment(fivewidth, fivecolour, centreof(run.x1), centreof(run.y1), centreof(run.x2),
                        centreof(run.y2));
    }
    for (int i = 0; i < scene.stonecount; ++i) {
        const Scene::Stone& s = scene.stones[static_cast<std::size_t>(i)];
        std::uint32_t colour = s.number % 2 == 1 ? white : black;
        if (s.number == scene.last) {
            // The number already has the colour opposite to its stone; the XOR lets one constant
            // set off the latest number on black and white stones alike.
            colour ^= highlight;
        }
        surface.settextcolor(colour);
        // textrect is the editor state's own box, handed in by refreshscr, so these writes outlast
        // the drawing.
        textrect.left = numberleft(s.x, s.number);
        textrect.top = numbertop(s.y);
        surface.drawtext(QString::number(s.number), textrect);
    }
    for (int i = 0; i < scene.markcount; ++i) {
        const Scene::Mark& m = scene.marks[static_cast<std::size_t>(i)];
        if (!scene.scores) {
            if (!m.labelled) {  // a label's plate is the mark (drawnotes)
                surface.dot(markdiameter, markcolour, centreof(m.x), centreof(m.y));
            }
            // Leaves out the plate and the frame below, so without scores the best continuation
            // looks like the others.
            continue;
        }
        const int left = plateleft(m.x, m.score);
        const int top = platetop(m.y);
        const int right = left + platewidth(m.score);
        const int bottom = top + plateheight;
        surface.fillrect(left, top, right, bottom, markcolour);
        surface.smallnumber(m.score, background,
                            left + (right - left - Surface::smallnumberwidth(m.score)) / 2,
                            top + 1);
        if (i == scene.best) {
            // Frames the best move's plate with four thin strips, one pixel clear of it. The
            // horizontal strips take in the corners and the vertical ones fill the height between
            // them.
            surface.fillrect(left - 2, top - 2, right + 2, top - 1, markcolour);
            surface.fillrect(left - 2, bottom + 1, right + 2, bottom + 2, markcolour);
            surface.fillrect(left - 2, top - 1, left - 1, bottom + 1, markcolour);
            surface.fillrect(right + 1, top - 1, right + 2, bottom + 1, markcolour);
        }
    }
    drawnotes(scene, surface);
    for (int y = 0; y < core::boardsize; ++y) {
        for (int x = 0; x < core::boardsize; ++x) {
            // The bits run row by row, unlike board[x][y]: on a board of 15, x 3 and y 2 give bit
            // 2 * 15 + 3 = 33.
            if (!scene.forbidden.test(static_cast<std::size_t>(y * core::boardsize + x))) {
                continue;
            }
            for (const auto& [px, py] : forbiddenpixels(x, y)) {
                surface.fillrect(px, py, px + 1, py + 1, forbiddencolour);
            }
        }
    }
    if (scene.engine) {
        // A bracket at each corner: a horizontal and a vertical arm from the corner inwards.
        const int left = engineleft(scene.engine->x);
        const int top = engineleft(scene.engine->y);
        const int right = left + stonediameter;
        const int bottom = top + stonediameter;
        // The far arms start their own length before the edge, so they end on it: with left 100, a
        // diameter of 30 and arms of 8, the right one covers 122 to 130.
        for (const int x : {left, right - enginearm}) {
            for (const int y : {top, bottom - enginethick}) {
                surface.fillrect(x, y, x + enginearm, y + enginethick, enginecolour);
            }
        }
        for (const int x : {left, right - enginethick}) {
            for (const int y : {top, bottom - enginearm}) {
                surface.fillrect(x, y, x + enginethick, y + enginearm, enginecolour);
            }
        }
    }
}

void Board::pointermoved(double xtwips, double ytwips) {
    const int x = cellat(xtwips);
    const int y = cellat(ytwips);
    // One coordinate off the board clears both, so the presses never see half a cell.
    if (x < 0 || y < 0) {
        state_.curx = -1;
        state_.cury = -1;
    } else {
        state_.curx = static_cast<std::int16_t>(x);
        state_.cury = static_cast<std::int16_t>(y);
    }
}

Press Board::pointerpressed(int button, int barvalue) {
    if (button == leftbutton) {
        if (state_.curx < 0 || state_.cury < 0) {
            return Press::ignored;
        }
        std::uint8_t& cell = state_.board[state_.curx][state_.cury];
        if (cell != 0) {
            return Press::ignored;
        }
        // Asked before anything is written, so a refused press leaves the board, the history of
        // moves and the tree as they were.
        switch (state_.roomfor(state_.curx, state_.cury)) {
        case core::Room::nochildslot: return Press::nochildslot;
        case core::Room::norecord: return Press::norecord;
        case core::Room::follow:
        case core::Room::create: break;
        }
        cell = static_cast<std::uint8_t>(state_.moveno);
        state_.movehist[static_cast<std::size_t>(state_.moveno)] = {
            static_cast<std::uint8_t>(state_.curx), static_cast<std::uint8_t>(state_.cury)};
        const std::int32_t records = state_.nodecount;
        state_.addmovelist(barvalue);
        // addmovelist may follow a continuation that exists or make a record; only a grown
        // nodecount tells them apart, and only a new record is something to undo. entered runs
        // while moveno is still the new stone's number, as in playline.
        if (state_.nodecount != records) {
            history_.entered(state_);
        }
        ++state_.moveno;
        refreshscr();
        return Press::placed;
    }
    if (button == rightbutton) {
        // The pointer need only be somewhere on the board: the latest stone is taken back,
        // whichever cell is under it.
        if (state_.curx < 0 || state_.cury < 0 || state_.moveno == 1) {
            return Press::ignored;
        }
        takeback();
        state_.backmovelist();
        refreshscr();
        return Press::takenback;
    }
    refreshscr();
    return Press::redrawn;
}

Press Board::deletepressed() {
    if (state_.moveno == 1) {
        return Press::ignored;
    }
    takeback();
    // The history has to see the records before delmovelist removes them. takeback leaves curnode
    // alone, so it still names the node being deleted.
    history_.deleting(state_);
    state_.delmovelist();
    refreshscr();
    return Press::deleted;
}

Press Board::storescore(int value) {
    core::movenode& node = state_.movelist[static_cast<std::size_t>(state_.curnode)];
    const int before = node.score;
    if (value == before) {
        return Press::ignored;
    }
    // The record keeps the score in one byte while the history is given the int, so value must lie
    // within 0 to 255. No redraw follows, since describe takes the scores of the continuations,
    // not that of the current node.
    node.score = static_cast<std::uint8_t>(value);
    history_.scored(state_.curnode, before, value);
    return Press::scored;
}

Press Board::stepped(core::Step step, Press done) {
    // Only a step that was carried out changes the picture; a stale one is reported to the caller
    // without a redraw.
    switch (step) {
    case core::Step::nothing: return Press::ignored;
    case core::Step::stale: return Press::stale;
    case core::Step::done: break;
    }
    refreshscr();
    return done;
}

Press Board::undopressed(core::ScoreDisplay* display) {
    return stepped(history_.undo(state_, display), Press::undone);
}

Press Board::redopressed(core::ScoreDisplay* display) {
    return stepped(history_.redo(state_, display), Press::redone);
}

Press Board::takebackto(int last) {
    // last is the stone that stays as the latest, and 0 empties the board. With 10 stones and last
    // 7, three are taken back and moveno goes from 11 to 8; with last 10 or more there is nothing
    // to do.
    if (last < 0 || state_.moveno - 1 <= last) {
        return Press::ignored;
    }
    // takeback moves the pointer cell onto each stone it removes, so the cell the pointer is
    // really on is kept and put back.
    const std::int16_t x = state_.curx;
    const std::int16_t y = state_.cury;
    while (state_.moveno - 1 > last) {
        takeback();
        state_.backmovelist();
    }
    state_.curx = x;
    state_.cury = y;
    refreshscr();
    return Press::takenback;
}

Press Board::jumppressed() {
    if (state_.curx < 0 || state_.cury < 0) {
        return Press::ignored;
    }
    const int stone = state_.board[state_.curx][state_.cury];
    // A cell holds its stone's number, which is just what takebackto expects. Jumping to the
    // latest stone comes back as ignored.
    return stone == 0 ? Press::ignored : takebackto(stone);
}

// A line of the tree never holds a cell twice, so a continuation's cell is free on the board.
void Board::follow(std::int32_t child) {
    // child must be a continuation of the current node and moveno at most maxmoves, which the
    // callers see to. Nothing is redrawn here, so followtoend can take many steps and draw once.
    const core::movenode& c = state_.movelist[static_cast<std::size_t>(child)];
    state_.board[c.x][c.y] = static_cast<std::uint8_t>(state_.moveno);
    state_.movehist[static_cast<std::size_t>(state_.moveno)] = {c.x, c.y};
    state_.addmovelist(c.score);  // follows: the move is there
    ++state_.moveno;
}

Press Board::followbest() {
    const std::int32_t best = core::bestchild(state_, state_.curnode);
    if (best < 0 || state_.moveno > core::maxmoves) {
        return Press::ignored;
    }
    follow(best);
    refreshscr();
    return Press::followed;
}

Press Board::followtoend() {
    bool moved = false;
    // Stops where the node has no continuation (bestchild is negative) or the board's move numbers
    // are used up.
    for (std::int32_t best = core::bestchild(state_, state_.curnode);
         best >= 0 && state_.moveno <= core::maxmoves;
         best = core::bestchild(state_, state_.curnode)) {
        follow(best);
        moved = true;
    }
    if (!moved) {
        return Press::ignored;
    }
    refreshscr();
    return Press::followed;
}

Press Board::sibling(int step) {
    if (state_.curnode == 0) {
        return Press::ignored;
    }
    const std::int32_t current = state_.curnode;
    const auto& next = state_
                           .movelist[static_cast<std::size_t>(
                               state_.movelist[static_cast<std::size_t>(current)].parent)]
                           .next;
    int at = 0;
    while (at < core::maxchildren && next[static_cast<std::size_t>(at)] != current) {
        ++at;
    }
    if (at == core::maxchildren) {
        return Press::ignored;
    }
    std::int32_t target = 0;
    // Walks past empty slots in the direction of step and does not wrap round: with slots {5, 0,
    // 8}, current 5 and step 1, slot 1 is skipped and 8 is the target; step -1 finds none.
    for (int j = at + step; j >= 0 && j < core::maxchildren && target == 0; j += step) {
        target = next[static_cast<std::size_t>(j)];
    }
    if (target == 0) {
        return Press::ignored;
    }
    const std::int16_t x = state_.curx;
    const std::int16_t y = state_.cury;
    // The target is settled by now because backmovelist moves curnode to the parent, which is
    // where follow needs it.
    takeback();
    state_.backmovelist();
    follow(target);
    state_.curx = x;
    state_.cury = y;
    refreshscr();
    return Press::followed;
}

Press Board::playline(const std::vector<LineMove>& line, int barvalue) {
    // Where the line leaves the book, and whether the tables hold the moves from there on: the
    // first needs a free slot there and a record, each after it a record (its position is new).
    std::int32_t node = 0;
    std::size_t known = 0;
    for (; known < line.size(); ++known) {
        const std::int32_t child = core::childat(state_, node, line[known].x, line[known].y);
        if (child < 0) {
            break;
        }
        node = child;
    }
    // A line known to its end needs no room. Otherwise the checks come before the board is
    // touched, so a refusal leaves the position standing.
    if (known < line.size()) {
        const auto& next = state_.movelist[static_cast<std::size_t>(node)].next;
        if (std::find(next.begin(), next.end(), 0) == next.end()) {
            return Press::nochildslot;
        }
        // With 10 moves of which 7 are known, 3 records must still fit.
        if (state_.nodecount + static_cast<int>(line.size() - known) > core::maxnodes) {
            return Press::norecord;
        }
    }
    const std::int16_t x = state_.curx;
    const std::int16_t y = state_.cury;
    // The bar as clicks would find it: backmovelist shows each position's score on the way.
    int bar = barvalue;
    if (state_.moveno > 1) {
        while (state_.moveno > 1) {
            takeback();
            state_.backmovelist();
        }
        bar = state_.movelist[0].score;
    }
    bool entered = false;
    for (const LineMove& move : line) {
        state_.board[move.x][move.y] = static_cast<std::uint8_t>(state_.moveno);
        state_.movehist[static_cast<std::size_t>(state_.moveno)] = {move.x, move.y};
        const std::int32_t records = state_.nodecount;
        // A move without a score of its own takes the bar's value, at most 100.
        state_.addmovelist(move.score ? *move.score : std::min(bar, 100));
        // The history is told once, at the first new record; the rest of the line hangs below that
        // one.
        if (state_.nodecount != records && !entered) {
            history_.entered(state_);
            entered = true;
        }
        ++state_.moveno;
        // Read from the record, not from the value passed in, so a move already in the book hands
        // its own score on to the next unscored one.
        bar = state_.movelist[static_cast<std::size_t>(state_.curnode)].score;
    }
    state_.curx = x;
    state_.cury = y;
    refreshscr();
    // An empty line also counts as followed: it only clears the board.
    return entered ? Press::placed : Press::followed;
}

// The pointer cell is left on the stone taken back, so a press without moving the pointer puts
// it back on the same cell.
void Board::takeback() {
    // Lowered first, so moveno is the number of the stone to remove. At least one stone must
    // stand: from 1 it would drop to 0 and the search below would match the empty cells.
    --state_.moveno;
    for (int x = 0; x < core::boardsize; ++x) {
        for (int y = 0; y < core::boardsize; ++y) {
            if (state_.board[x][y] == state_.moveno) {
                state_.curx = static_cast<std::int16_t>(x);
                state_.cury = static_cast<std::int16_t>(y);
                state_.board[x][y] = 0;
            }
        }
    }
    state_.movehist[static_cast<std::size_t>(state_.moveno)] = {};
}

}  // namespace board
