import { encode } from 'uqr';

/**
 * The store's QR code, made in the page from the text of `store_qrcode` (no picture is
 * fetched, so it prints inside the desktop shell as well as in a browser). Two light modules
 * of quiet zone belong to the square.
 */
const QUIET_MODULES = 2;

/** Rows of modules, true for dark; undefined when the text does not fit in a QR code. */
export function qrMatrix(text: string): boolean[][] | undefined {
  if (!text) return undefined;
  try {
    return encode(text, { ecc: 'M', border: QUIET_MODULES }).data;
  } catch {
    return undefined;
  }
}

/** The same QR code as an SVG data URL (the HTML receipt's picture); "" when there is none. */
export function qrDataUrl(text: string): string {
  const matrix = qrMatrix(text);
  if (!matrix) return '';
  const size = matrix.length;
  let path = '';
  matrix.forEach((row, y) =>
    row.forEach((dark, x) => {
      if (dark) path += `M${x} ${y}h1v1h-1z`;
    }),
  );
  const svg =
    `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 ${size} ${size}" ` +
    `shape-rendering="crispEdges"><rect width="${size}" height="${size}" fill="#fff"/>` +
    `<path d="${path}" fill="#000"/></svg>`;
  return `data:image/svg+xml;charset=utf-8,${encodeURIComponent(svg)}`;
}
