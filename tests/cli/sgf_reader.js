// SPDX-License-Identifier: GPL-3.0-or-later
// An independent reading of an SGF file, with @sabaki/sgf: prints every line of its tree as dump
// prints a book's ("h8:50 i9:60", the column letter from the left, the row from the bottom, so
// the point "aa" is a15), and writes the tree as @sabaki/sgf writes SGF to a second file.
//   node sgf_reader.js MODULES IN.sgf OUT.sgf
'use strict';
const path = require('path');
const fs = require('fs');
const [modules, input, output] = process.argv.slice(2);
const sgf = require(path.join(modules, 'node_modules', '@sabaki', 'sgf'));

const roots = sgf.parseFile(input);
const rows = [];
// Depth first with an explicit stack, children in the file's order.
for (const root of roots) {
  const stack = [{node: root, line: []}];
  while (stack.length > 0) {
    const {node, line} = stack.pop();
    let here = line;
    const move = node.data.B || node.data.W;
    if (move) {
      const point = move[0];
      const column = point.charCodeAt(0) - 97;
      const fromtop = point.charCodeAt(1) - 97;
      const comment = node.data.C ? node.data.C[0] : '';
      const score = /^score (\d+)$/.exec(comment);
      here = line.concat(String.fromCharCode(97 + column) + (15 - fromtop) + ':' +
                         (score ? score[1] : '?'));
    }
    if (node.children.length === 0) {
      if (here.length > 0) rows.push(here.join(' '));
    } else {
      for (let i = node.children.length - 1; i >= 0; --i) {
        stack.push({node: node.children[i], line: here});
      }
    }
  }
}
process.stdout.write(rows.map((r) => r + '\n').join(''));
fs.writeFileSync(output, sgf.stringify(roots));
