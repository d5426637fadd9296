/**
 * The compression every image upload goes through: a file that is not an image, or an image
 * of at most 1500 KB, is sent as it is; a larger image is re-encoded as JPEG aiming at
 * 1500 KB within the accuracy of 0.95 (1425 to 1575 KB), labelled with the original type,
 * and never replaces an original that is smaller than the result.
 */

export const COMPRESS_LIMIT_BYTES = 1500 * 1024;
export const COMPRESS_TARGET_BYTES = 1500 * 1024;
export const COMPRESS_ACCURACY = 0.95;

/** Encodes the picture as JPEG at a quality (0–1) and a scale of its full size (0–1]. */
export type JpegEncoder = (quality: number, scale: number) => Promise<Blob>;

/** Opens a picture for repeated encoding; `release` frees what `open` took. */
export interface PictureCodec {
  open(file: Blob): Promise<{ encode: JpegEncoder; release(): void }>;
}

const QUALITY_STEPS = 7;
const SCALE_ROUNDS = 4;

export function needsCompression(file: Blob): boolean {
  return file.type.startsWith('image/') && file.size > COMPRESS_LIMIT_BYTES;
}

/**
 * Looks for a JPEG within [target·accuracy, target·(2 − accuracy)] by halving the quality
 * range; when even the lowest quality is too large the picture is scaled down and the search
 * runs again. Answers the best encoding found: one inside the band, else the largest one
 * under it, else the smallest one seen.
 */
export async function encodeNearTarget(
  encode: JpegEncoder,
  target = COMPRESS_TARGET_BYTES,
  accuracy = COMPRESS_ACCURACY,
): Promise<Blob> {
  const low = target * accuracy;
  const high = target * (2 - accuracy);
  let scale = 1;
  let smallest: Blob | undefined;
  for (let round = 0; round < SCALE_ROUNDS; round += 1) {
    let lo = 0;
    let hi = 1;
    let under: Blob | undefined;
    for (let step = 0; step < QUALITY_STEPS; step += 1) {
      const quality = (lo + hi) / 2;
      const blob = await encode(quality, scale);
      if (!smallest || blob.size < smallest.size) smallest = blob;
      if (blob.size > high) {
        hi = quality;
      } else {
        if (blob.size >= low) return blob;
        if (!under || blob.size > under.size) under = blob;
        lo = quality;
      }
    }
    if (under) return under;
    // Too large at every quality tried: shrink the picture by the area still to lose.
    scale *= Math.max(0.1, Math.sqrt(target / smallest!.size) * 0.95);
  }
  return smallest!;
}

type AnyCanvas = HTMLCanvasElement | OffscreenCanvas;

/** Helpers the compression library exports beside those its type declarations name. */
interface OrientationHelpers {
  isAutoOrientationInBrowser(): Promise<boolean>;
  followExifOrientation(canvas: AnyCanvas, orientation: number): AnyCanvas;
  cleanupCanvasMemory(canvas: AnyCanvas): void;
}

/** The browser's canvas, through the compression library's drawing helpers. */
export const canvasCodec: PictureCodec = {
  async open(file: Blob) {
    const { default: imageCompression } = await import('browser-image-compression');
    const library = imageCompression as typeof imageCompression & OrientationHelpers;
    const source = file instanceof File ? file : new File([file], 'image', { type: file.type });
    // The fill is white for JPEG, so transparent pixels do not turn black.
    const [, drawn] = await library.drawFileInCanvas(source, { fileType: 'image/jpeg' });
    let canvas: AnyCanvas = drawn;
    if (!(await library.isAutoOrientationInBrowser())) {
      canvas = library.followExifOrientation(canvas, await library.getExifOrientation(source));
    }
    const scaled = (scale: number): HTMLCanvasElement => {
      const out = document.createElement('canvas');
      out.width = Math.max(1, Math.round(canvas.width * scale));
      out.height = Math.max(1, Math.round(canvas.height * scale));
      const context = out.getContext('2d')!;
      context.fillStyle = 'white';
      context.fillRect(0, 0, out.width, out.height);
      context.drawImage(canvas, 0, 0, out.width, out.height);
      return out;
    };
    return {
      encode: (quality, scale) =>
        library.canvasToFile(
          (scale >= 1 ? canvas : scaled(scale)) as HTMLCanvasElement,
          'image/jpeg',
          source.name,
          Date.now(),
          quality,
        ),
      release: () => library.cleanupCanvasMemory(canvas),
    };
  },
};

/**
 * The blob to upload for `file`. A failure to decode or encode the picture falls back to the
 * original: the server then judges the file itself.
 */
export async function compressImage(file: Blob, codec: PictureCodec = canvasCodec): Promise<Blob> {
  if (!needsCompression(file)) return file;
  let encoded: Blob;
  try {
    const picture = await codec.open(file);
    try {
      encoded = await encodeNearTarget(picture.encode);
    } finally {
      picture.release();
    }
  } catch {
    return file;
  }
  if (encoded.size > file.size) return file;
  return new Blob([encoded], { type: file.type });
}
