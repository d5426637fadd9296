// A receipt-like bitmap drawn on a canvas in the page, as the interface does: white paper,
// a black title band, lines of text, dashed dividers, a barcode, and two solid marks (red
// and blue) whose colours the tests look for on the printed page.
export const RECEIPT_WIDTH = 438;
export const RECEIPT_HEIGHT = 1200;

// Solid areas of the bitmap, in pixels: [x, y, w, h, [r, g, b]].
export const MARKS = {
  title: [40, 20, 358, 90, [0, 0, 0]],
  red: [20, 560, 180, 160, [255, 0, 0]],
  blue: [238, 900, 180, 160, [0, 0, 255]],
};

/**
 * Script for executeScript: draws the receipt, keeps its RGBA bytes (a plain Array, one of the
 * forms a page may pass) in window.__korvaReceipt and returns their count. The bytes stay in
 * the page: eight megabytes of JSON need not cross WebDriver twice.
 */
export const drawReceiptScript = `
  const [width, height, marks] = arguments;
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  const ctx = canvas.getContext('2d');
  ctx.fillStyle = '#fff';
  ctx.fillRect(0, 0, width, height);
  ctx.fillStyle = '#000';
  ctx.strokeStyle = '#000';
  ctx.lineWidth = 2;
  ctx.textBaseline = 'top';
  ctx.font = '18px sans-serif';
  for (const [x, y, w, h, [r, g, b]] of Object.values(marks)) {
    ctx.fillStyle = 'rgb(' + r + ',' + g + ',' + b + ')';
    ctx.fillRect(x, y, w, h);
  }
  ctx.fillStyle = '#000';
  let y = 130;
  for (let line = 0; line < 12; line++, y += 28) ctx.fillText('会员卡消费 No.' + (1000 + line) + '  ¥' + (line * 7.5).toFixed(2), 15, y);
  ctx.setLineDash([8, 6]);
  ctx.beginPath();
  ctx.moveTo(15, 500);
  ctx.lineTo(423, 500);
  ctx.stroke();
  ctx.setLineDash([]);
  for (let x = 60, i = 0; x < 380; i++) {
    const w = i % 3 === 0 ? 6 : 2;
    if (i % 2 === 0) ctx.fillRect(x, 760, w, 83);
    x += w;
  }
  for (let line = 0, ty = 1080; line < 3; line++, ty += 28) ctx.fillText('谢谢惠顾，欢迎再次光临', 15, ty);
  window.__korvaReceipt = Array.from(ctx.getImageData(0, 0, width, height).data);
  return window.__korvaReceipt.length;
`;

/**
 * Script for executeAsyncScript: print_receipt_silent with the kept bytes and the other
 * arguments given (the bytes as a Uint8ClampedArray, as a canvas gives them, when `typed` is
 * set); resolves like invokeCommand, plus the call's time in milliseconds.
 */
export const printKeptReceiptScript = `
  const [{ typed, ...args }, done] = arguments;
  const pixels = typed ? new Uint8ClampedArray(window.__korvaReceipt) : window.__korvaReceipt;
  const started = performance.now();
  window.__KORVA_DESKTOP__.invoke('print_receipt_silent', { ...args, pixels }).then(
    (value) => done({ ok: true, value, json: JSON.stringify(value), ms: performance.now() - started }),
    (error) => done({ ok: false, error: String(error) }));
`;
