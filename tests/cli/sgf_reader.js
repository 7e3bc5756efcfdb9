// SPDX-License-Identifier: GPL-3.0-or-later
// An independent reading of an SGF file, with @sabaki/sgf: prints every line of its tree as dump
// prints a book's ("h8:50 i9:60", the column letter from the left, the row from the bottom, so
// the point "aa" is a15), and writes the tree as @sabaki/sgf writes SGF to a second file. With a
// third file, writes there each node's comment (less a last line "score N") and labels as the
// notes file of opening-book lays them out, in the tree's order.
//   node sgf_reader.js MODULES IN.sgf OUT.sgf [NOTES]
'use strict';
const path = require('path');
const fs = require('fs');
const [modules, input, output, notesout] = process.argv.slice(2);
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

// The board's label of an SGF point.
const cellof = (point) =>
  String.fromCharCode(point.charCodeAt(0)) + (15 - (point.charCodeAt(1) - 97));

if (notesout) {
  const blocks = [];
  for (const root of roots) {
    const stack = [{node: root, order: []}];
    while (stack.length > 0) {
      const {node, order} = stack.pop();
      const move = node.data.B || node.data.W;
      const here = move ? order.concat(cellof(move[0])) : order;
      let comment = node.data.C ? node.data.C[0] : '';
      comment = /^score \d+$/.test(comment) ? '' : comment.replace(/\nscore \d+$/, '');
      const labels = node.data.LB || [];
      if (comment !== '' || labels.length > 0) {
        let block = '\n[' + here.join(' ') + ']\n';
        if (comment !== '') {
          for (const line of comment.split('\n')) {
            block += line === '' ? '>\n' : '> ' + line + '\n';
          }
        }
        for (const label of labels) {
          const colon = label.indexOf(':');
          block += '@ ' + cellof(label.slice(0, colon)) + ' ' + label.slice(colon + 1) + '\n';
        }
        blocks.push(block);
      }
      for (let i = node.children.length - 1; i >= 0; --i) {
        stack.push({node: node.children[i], order: here});
      }
    }
  }
  fs.writeFileSync(notesout, blocks.join(''));
}
