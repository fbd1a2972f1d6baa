// Draws the built-in emoji pictures: one small SVG face per entry of the emoji table (e000.svg ... e182.svg).
// Faces differ by colour, eyes, mouth and an extra mark, so every picture in the picker is distinct.
// Run: node client/assets/emoji/make-emoji.mjs   (the output is committed; re-run only to redraw)
import { writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const COUNT = 183;
const here = dirname(fileURLToPath(import.meta.url));

const faces = ['#ffd43b', '#ffc078', '#ff8787', '#a9e34b', '#74c0fc', '#b197fc'];
const eyes = [
  '<circle cx="11" cy="13" r="2" fill="#343a40"/><circle cx="21" cy="13" r="2" fill="#343a40"/>',
  '<path d="M8 13 q3 -3 6 0 M18 13 q3 -3 6 0" stroke="#343a40" stroke-width="1.6" fill="none"/>',
  '<path d="M8 12 l5 2 M24 12 l-5 2" stroke="#343a40" stroke-width="1.6"/>',
  '<circle cx="11" cy="13" r="3" fill="#fff" stroke="#343a40"/><circle cx="21" cy="13" r="3" fill="#fff" stroke="#343a40"/><circle cx="11" cy="13" r="1.2" fill="#343a40"/><circle cx="21" cy="13" r="1.2" fill="#343a40"/>',
  '<path d="M8 14 h6 M18 14 h6" stroke="#343a40" stroke-width="1.6"/>',
];
const mouths = [
  '<path d="M10 20 q6 6 12 0" stroke="#343a40" stroke-width="1.6" fill="none"/>',
  '<path d="M10 23 q6 -5 12 0" stroke="#343a40" stroke-width="1.6" fill="none"/>',
  '<ellipse cx="16" cy="22" rx="3" ry="2.5" fill="#343a40"/>',
  '<path d="M11 21 h10" stroke="#343a40" stroke-width="1.6"/>',
  '<path d="M9 19 q7 8 14 0 z" fill="#c92a2a"/>',
  '<path d="M11 22 q2.5 -2 5 0 q2.5 2 5 0" stroke="#343a40" stroke-width="1.4" fill="none"/>',
  '<circle cx="16" cy="22" r="1.6" fill="#343a40"/>',
];
const marks = [
  '',
  '<circle cx="8" cy="18" r="2" fill="#ff6b6b" opacity="0.6"/><circle cx="24" cy="18" r="2" fill="#ff6b6b" opacity="0.6"/>',
  '<path d="M24 15 q1.5 3 0 4 q-1.5 -1 0 -4" fill="#4dabf7"/>',
  '<path d="M22 6 l2 -3 l2 3 z" fill="#f03e3e"/>',
  '<path d="M9 9 l4 1 M23 9 l-4 1" stroke="#343a40" stroke-width="1.4"/>',
  '<circle cx="26" cy="6" r="2.5" fill="#fab005" stroke="#e67700"/>',
  '<path d="M5 7 l3 0 M6.5 5.5 l0 3" stroke="#e64980" stroke-width="1.2"/>',
];

for (let i = 0; i < COUNT; i++) {
  const face = faces[i % faces.length];
  const eye = eyes[Math.floor(i / faces.length) % eyes.length];
  const mouth = mouths[Math.floor(i / (faces.length * eyes.length)) % mouths.length];
  const mark = marks[(i * 3) % marks.length];
  const svg =
    '<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32">' +
    `<circle cx="16" cy="16" r="14" fill="${face}" stroke="#495057" stroke-width="1"/>` +
    eye + mouth + mark + '</svg>\n';
  writeFileSync(join(here, `e${String(i).padStart(3, '0')}.svg`), svg);
}
console.log(`wrote ${COUNT} emoji pictures to ${here}`);
