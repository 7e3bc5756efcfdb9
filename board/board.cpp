#include "board/board.h"

#include "board/board_geometry.h"

namespace board {

void Board::refreshscr() {
    surface_.clear();
    const int last = state_.moveno - 1;
    for (int x = 0; x < core::boardsize; ++x) {
        for (int y = 0; y < core::boardsize; ++y) {
            const int n = state_.board[x][y];
            if (n == 0) {
                continue;
            }
            if (n % 2 == 1) {
                surface_.dot(stonediameter, black, centreof(x), centreof(y));
                surface_.settextcolor(white);
            } else {
                surface_.dot(stonediameter, white, centreof(x), centreof(y));
                surface_.circle(black, centreof(x), centreof(y) + outlinedrop, outlineradius);
                surface_.settextcolor(black);
            }
            if (n == last) {
                surface_.settextcolor(surface_.textcolor() ^ highlight);
            }
            state_.textrect.left = cellpixels * x + 13 - (n > 9 ? 4 : 0) - (n > 99 ? 4 : 0);
            state_.textrect.top = cellpixels * y + 10;
            surface_.drawtext(QString::number(n), state_.textrect);
        }
    }
    // Every continuation is marked, in whichever of the slots it stands; marks lie on top of
    // the stones.
    for (const std::int32_t child :
         state_.movelist[static_cast<std::size_t>(state_.curnode)].next) {
        if (child == 0) {
            continue;
        }
        const core::movenode& c = state_.movelist[static_cast<std::size_t>(child)];
        if (c.x < core::boardsize && c.y < core::boardsize) {
            surface_.dot(markdiameter, markcolour, centreof(c.x), centreof(c.y));
        }
    }
}

void Board::pointermoved(double xtwips, double ytwips) {
    const int x = cellat(xtwips);
    const int y = cellat(ytwips);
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
        switch (state_.roomfor(state_.curx, state_.cury)) {
        case core::Room::nochildslot: return Press::nochildslot;
        case core::Room::norecord: return Press::norecord;
        case core::Room::follow:
        case core::Room::create: break;
        }
        cell = static_cast<std::uint8_t>(state_.moveno);
        state_.movehist[static_cast<std::size_t>(state_.moveno)] = {
            static_cast<std::uint8_t>(state_.curx), static_cast<std::uint8_t>(state_.cury)};
        state_.addmovelist(barvalue);
        ++state_.moveno;
        refreshscr();
        return Press::placed;
    }
    if (button == rightbutton) {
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
    deletes_.remember(state_);
    state_.delmovelist();
    refreshscr();
    return Press::deleted;
}

Press Board::undeletepressed(core::ScoreDisplay* display) {
    switch (deletes_.undo(state_, display)) {
    case core::Undelete::nothing: return Press::ignored;
    case core::Undelete::samecell: return Press::restoresamecell;
    case core::Undelete::noslot: return Press::restorenoslot;
    case core::Undelete::linegone: return Press::restorelinegone;
    case core::Undelete::restored: break;
    }
    refreshscr();
    return Press::restored;
}

Press Board::takebackto(int last) {
    if (last < 0 || state_.moveno - 1 <= last) {
        return Press::ignored;
    }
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
    return stone == 0 ? Press::ignored : takebackto(stone);
}

// The pointer cell is left on the stone taken back, so a press without moving the pointer puts
// it back on the same cell.
void Board::takeback() {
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
