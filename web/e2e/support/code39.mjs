// Reads Code 39 bars out of a bitmap, for the receipt tests: an oracle of its own, written
// from the symbology's tables (B/W wide, b/w narrow), not from the interface's encoder.
const TABLE = {
  bwbWBwBwb: '0',
  BwbWbwbwB: '1',
  bwBWbwbwB: '2',
  BwBWbwbwb: '3',
  bwbWBwbwB: '4',
  BwbWBwbwb: '5',
  bwBWBwbwb: '6',
  bwbWbwBwB: '7',
  BwbWbwBwb: '8',
  bwBWbwBwb: '9',
  bWbwbwBwB: '-',
  BWbwbwBwb: '.',
  bWBwbwBwb: ' ',
  bWbWbWbwb: '$',
  bWbWbwbWb: '/',
  bWbwbWbWb: '+',
  bwbWbWbWb: '%',
  bWbwBwBwb: '*',
};

/** Dark runs of one pixel row: [start, end) pairs. */
export function darkRuns(isDark, width) {
  const runs = [];
  let start = -1;
  for (let x = 0; x <= width; x += 1) {
    const dark = x < width && isDark(x);
    if (dark && start < 0) start = x;
    if (!dark && start >= 0) {
      runs.push([start, x]);
      start = -1;
    }
  }
  return runs;
}

/** The text between "*" and "*" of the bars in `runs`, or undefined. */
export function decodeRuns(runs) {
  if (runs.length < 10 || runs.length % 5 !== 0) return undefined;
  const elements = [];
  runs.forEach(([start, end], i) => {
    if (i > 0) elements.push(start - runs[i - 1][1]);
    elements.push(end - start);
  });
  const widths = elements.filter((_, i) => i % 10 !== 9);
  const threshold = (Math.min(...widths) + Math.max(...widths)) / 2;
  let text = '';
  for (let i = 0; i < elements.length; i += 10) {
    const key = elements
      .slice(i, i + 9)
      .map((w, k) => {
        const letter = k % 2 === 0 ? 'b' : 'w';
        return w > threshold ? letter.toUpperCase() : letter;
      })
      .join('');
    if (!(key in TABLE)) return undefined;
    text += TABLE[key];
  }
  return text.startsWith('*') && text.endsWith('*') ? text.slice(1, -1) : undefined;
}

/**
 * Scans the rows of an RGBA (or grey, `channels` 1) bitmap for one that decodes: answers the
 * text and the row, or undefined.
 */
export function decodeBitmap({ pixels, width, height, channels = 4 }) {
  for (let y = 0; y < height; y += 1) {
    const row = y * width * channels;
    const runs = darkRuns((x) => pixels[row + x * channels] < 128, width);
    if (runs.length < 10) continue;
    const text = decodeRuns(runs);
    if (text !== undefined) return { text, row: y, runs };
  }
  return undefined;
}
