/**
 * Code 39 as printed on receipts: the order number between the start and stop character "*".
 * Each character is nine elements, bar and space alternating from a bar, three of them wide;
 * characters are separated by one narrow space. Characters without a pattern here (letters
 * among them) are printed as "-".
 */

/** Wide (1) and narrow (0) elements of each character, bar first. */
export const CODE39_PATTERNS: Readonly<Record<string, string>> = {
  '0': '000110100',
  '1': '100100001',
  '2': '001100001',
  '3': '101100000',
  '4': '000110001',
  '5': '100110000',
  '6': '001110000',
  '7': '000100101',
  '8': '100100100',
  '9': '001100100',
  '-': '010000101',
  '.': '110000100',
  ' ': '011000100',
  $: '010101000',
  '/': '010100010',
  '+': '010001010',
  '%': '000101010',
  '*': '010010100',
};

/** The text the bars encode: "*", the number in upper case with unknown characters as "-", "*". */
export function code39Text(value: string): string {
  const body = Array.from(value.toUpperCase())
    .map((ch) => (ch !== '*' && CODE39_PATTERNS[ch] ? ch : '-'))
    .join('');
  return `*${body}*`;
}

/** One bar: where it starts and how wide it is, in the units of the caller's element widths. */
export interface Bar {
  x: number;
  width: number;
}

/** Width of `text` (already framed by "*") drawn with the given element widths. */
export function code39Width(text: string, narrow: number, wide: number): number {
  const count = Array.from(text).length;
  if (count === 0) return 0;
  return count * (6 * narrow + 3 * wide) + (count - 1) * narrow;
}

/** The bars of `text` (already framed by "*"), from x = 0. */
export function code39Bars(text: string, narrow: number, wide: number): Bar[] {
  const bars: Bar[] = [];
  let x = 0;
  Array.from(text).forEach((ch, index) => {
    if (index > 0) x += narrow;
    const pattern = CODE39_PATTERNS[ch] ?? CODE39_PATTERNS['-'];
    for (let i = 0; i < 9; i += 1) {
      const width = pattern[i] === '1' ? wide : narrow;
      if (i % 2 === 0) bars.push({ x, width });
      x += width;
    }
  });
  return bars;
}

/**
 * Reads bars back into text: element widths above the midpoint of the narrowest and widest
 * are wide. Undefined when the widths do not spell Code 39 characters between "*" and "*".
 */
export function decodeCode39(bars: readonly Bar[]): string | undefined {
  if (bars.length === 0 || bars.length % 5 !== 0) return undefined;
  const elements: number[] = [];
  bars.forEach((bar, index) => {
    if (index > 0) elements.push(bar.x - (bars[index - 1].x + bars[index - 1].width));
    elements.push(bar.width);
  });
  const widths = elements.filter((_, i) => i % 10 !== 9);
  const threshold = (Math.min(...widths) + Math.max(...widths)) / 2;
  const byPattern = new Map(Object.entries(CODE39_PATTERNS).map(([ch, p]) => [p, ch]));
  let text = '';
  for (let start = 0; start < elements.length; start += 10) {
    const pattern = elements
      .slice(start, start + 9)
      .map((w) => (w > threshold ? '1' : '0'))
      .join('');
    const ch = byPattern.get(pattern);
    if (!ch) return undefined;
    text += ch;
  }
  if (!text.startsWith('*') || !text.endsWith('*') || text.length < 2) return undefined;
  return text.slice(1, -1);
}
