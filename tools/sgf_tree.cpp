// SPDX-License-Identifier: GPL-3.0-or-later
// Writes an SGF opening tree of the kind players exchange, with the quirks real files have, for
// trials and benchmarks of "opening-book import --format sgf":
//   sgf-tree [--seed N] [--comments PERCENT] NODES FILE
// NODES moves (tens of thousands, more than the book's tables if wished) in a collection of two
// game trees: main lines with variations branching off them at every depth, moves near the stones
// already played. The quirks: GM[1] on a 15 x 15 board, CA[UTF-8] over comments in GBK (one of
// them a character whose second byte is an escaped ']'), escaped brackets and backslashes, scores
// as "score N" comments on some moves and V[] on others (some V[] no score), FF[3] on the second
// tree, a pass and a move off the board that end their lines.

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int size = 15;
constexpr std::size_t maxbranches = 12;

struct Node {
    int cell = -1;  // x + 15 * y (from the top); -1 the root; -2 a pass; -3 off the board
    int depth = 0;
    std::vector<int> children;
    std::string properties;  // after the move
};

// Comments in GBK, the charset many renju sites and editors write whatever CA[] says.
const std::array<std::string, 6> gbkwords = {
    "\xba\xc3\xc6\xe5",                        // good move
    "\xb1\xd8\xca\xa4",                        // sure win
    "\xca\xa7\xb0\xdc",                        // loses
    "\xbc\xfb\xb6\xa8\xca\xbd",                // see the joseki
    "\xd5\\]\xb6\xa8 [\xd6\xf7\xcf\xdf\\]",    // a second byte ']' escaped, brackets in the text
    "\xbb\xa8\xd4\xc2 \\\\ \xc6\xd6\xd4\xc2",  // a backslash escaped
};

class Tree {
public:
    Tree(unsigned seed, int percent) : rng_(seed), percent_(percent) { nodes_.push_back(Node{}); }

    // Grows lines until the tree holds moves nodes besides the roots.
    void grow(int moves) {
        while (static_cast<int>(nodes_.size()) - 1 < moves) {
            // Walk down from the root, mostly along the main line, and branch off somewhere.
            int at = 0;
            std::vector<bool> used(size * size, false);
            // A position of a real tree has a handful of continuations: from a full one, go on.
            while (!nodes_[static_cast<std::size_t>(at)].children.empty() &&
                   (rng_() % 100 < 82 ||
                    nodes_[static_cast<std::size_t>(at)].children.size() >= maxbranches)) {
                const auto& kids = nodes_[static_cast<std::size_t>(at)].children;
                const std::size_t pick = rng_() % 3 == 0 ? rng_() % kids.size() : 0;
                at = kids[pick];
                if (nodes_[static_cast<std::size_t>(at)].cell < 0) {
                    break;
                }
                used[static_cast<std::size_t>(nodes_[static_cast<std::size_t>(at)].cell)] = true;
            }
            if (nodes_[static_cast<std::size_t>(at)].cell < -1 ||
                nodes_[static_cast<std::size_t>(at)].depth >= 60) {
                continue;
            }
            const int length = 1 + static_cast<int>(rng_() % 12);
            for (int m = 0; m < length && static_cast<int>(nodes_.size()) - 1 < moves; ++m) {
                // A new continuation: not on a cell of the line nor of a sibling.
                std::vector<bool> taken = used;
                for (const int kid : nodes_[static_cast<std::size_t>(at)].children) {
                    if (nodes_[static_cast<std::size_t>(kid)].cell >= 0) {
                        taken[static_cast<std::size_t>(
                            nodes_[static_cast<std::size_t>(kid)].cell)] = true;
                    }
                }
                const int cell = near(taken, at);
                if (cell < 0) {
                    break;
                }
                used[static_cast<std::size_t>(cell)] = true;
                Node node;
                node.cell = cell;
                node.depth = nodes_[static_cast<std::size_t>(at)].depth + 1;
                node.properties = properties(node.depth);
                if (rng_() % 4000 == 0) {
                    node.cell = rng_() % 2 == 0 ? -2 : -3;
                }
                nodes_.push_back(node);
                const int index = static_cast<int>(nodes_.size()) - 1;
                nodes_[static_cast<std::size_t>(at)].children.push_back(index);
                at = index;
                if (node.cell < 0) {
                    break;
                }
            }
        }
    }

    // The collection: the tree, then a small second tree in FF[3] form.
    [[nodiscard]] std::string sgf() {
        std::string out = "(;FF[4]GM[1]SZ[15]CA[UTF-8]AP[sgf-tree:1]C[" + gbkwords[3] +
                          " \\] (root)]PB[\xba\xda]PW[\xb0\xd7]\n";
        write(out, 0);
        out += ")\n(;FF[3]GaMe[1]SiZe[15]Black[hh]Comment[score 50];White[ii];Black[ij]V[44])\n";
        return out;
    }

private:
    // A free cell within two of the line's last stone, or near the centre at first.
    int near(const std::vector<bool>& used, int at) {
        const int last = nodes_[static_cast<std::size_t>(at)].cell;
        for (int tries = 0; tries < 60; ++tries) {
            int x = 7;
            int y = 7;
            if (last >= 0) {
                x = last % size + static_cast<int>(rng_() % 5) - 2;
                y = last / size + static_cast<int>(rng_() % 5) - 2;
            } else {
                x += static_cast<int>(rng_() % 3) - 1;
                y += static_cast<int>(rng_() % 3) - 1;
            }
            if (x >= 0 && x < size && y >= 0 && y < size &&
                !used[static_cast<std::size_t>(x + size * y)]) {
                return x + size * y;
            }
        }
        // Crowded there: the free cell nearest to the last stone.
        int best = -1;
        int distance = size;
        const int lx = last >= 0 ? last % size : 7;
        const int ly = last >= 0 ? last / size : 7;
        for (int c = 0; c < size * size; ++c) {
            const int d = std::max(std::abs(c % size - lx), std::abs(c / size - ly));
            if (!used[static_cast<std::size_t>(c)] && d < distance) {
                best = c;
                distance = d;
            }
        }
        if (best >= 0) {
            return best;
        }
        return -1;
    }

    std::string properties(int depth) {
        std::string p;
        const auto roll = rng_() % 100;
        if (roll < 15) {
            p += "C[score " + std::to_string(20 + rng_() % 70) + "]";
        } else if (roll < 25) {
            p += "V[" + std::to_string(rng_() % 101) + (rng_() % 3 == 0 ? ".0" : "") + "]";
        } else if (roll < 27) {
            p += "V[-" + std::to_string(1 + rng_() % 9) + "]";
        }
        if (roll >= 15 && static_cast<int>(rng_() % 100) < percent_) {
            p += "C[" + gbkwords[rng_() % gbkwords.size()] + " " + std::to_string(depth);
            if (rng_() % 3 == 0) {
                p += " " + gbkwords[rng_() % gbkwords.size()];
            }
            p += "]";
        }
        return p;
    }

    // Depth first with an explicit stack: a node's variations each in parentheses.
    void write(std::string& out, int root) {
        struct Frame {
            int node;
            std::size_t next;  // the next child to write
        };
        std::vector<Frame> stack{{root, 0}};
        while (!stack.empty()) {
            Frame& f = stack.back();
            const Node& n = nodes_[static_cast<std::size_t>(f.node)];
            if (f.next == n.children.size()) {
                stack.pop_back();
                if (!stack.empty() &&
                    nodes_[static_cast<std::size_t>(stack.back().node)].children.size() > 1) {
                    out += ")";
                }
                continue;
            }
            const int child = n.children[f.next++];
            const Node& c = nodes_[static_cast<std::size_t>(child)];
            if (n.children.size() > 1) {
                out += f.next == 1 ? "\n(" : "(";
            }
            out += c.depth % 2 == 1 ? ";B[" : ";W[";
            if (c.cell == -2) {
                out += "tt";
            } else if (c.cell == -3) {
                out += "pq";
            } else {
                out += static_cast<char>('a' + c.cell % size);
                out += static_cast<char>('a' + c.cell / size);
            }
            out += "]" + c.properties;
            stack.push_back({child, 0});
        }
    }

    std::mt19937 rng_;  // 32-bit draws
    int percent_;
    std::vector<Node> nodes_;
};

}  // namespace

int main(int argc, char** argv) {
    unsigned seed = 1;
    int percent = 30;
    int moves = -1;
    std::string file;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--seed" && i + 1 < argc) {
            seed = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
        } else if (arg == "--comments" && i + 1 < argc) {
            percent = std::atoi(argv[++i]);
        } else if (moves < 0) {
            moves = std::atoi(arg.c_str());
        } else {
            file = arg;
        }
    }
    if (moves < 1 || file.empty() || percent < 0 || percent > 100) {
        std::fprintf(stderr, "usage: sgf-tree [--seed N] [--comments PERCENT] NODES FILE\n");
        return 2;
    }
    Tree tree(seed, percent);
    tree.grow(moves);
    const std::string text = tree.sgf();
    std::FILE* f = std::fopen(file.c_str(), "wb");
    if (f == nullptr || std::fwrite(text.data(), 1, text.size(), f) != text.size() ||
        std::fclose(f) != 0) {
        std::perror(file.c_str());
        return 1;
    }
    return 0;
}
