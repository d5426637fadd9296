import { describe, expect, it, vi } from 'vitest';
import {
  COMPRESS_LIMIT_BYTES,
  compressImage,
  encodeNearTarget,
  needsCompression,
  type JpegEncoder,
  type PictureCodec,
} from '@/components/image-field/compressImage';

const KB = 1024;

const fileOf = (bytes: number, type: string, name = 'photo') =>
  new File([new Uint8Array(bytes)], name, { type });

/** A codec whose JPEG size follows `sizeAt(quality, scale)`; counts the encodings. */
function fakeCodec(sizeAt: (quality: number, scale: number) => number) {
  const calls: Array<[number, number]> = [];
  const release = vi.fn();
  const encode: JpegEncoder = async (quality, scale) => {
    calls.push([quality, scale]);
    return new Blob([new Uint8Array(Math.round(sizeAt(quality, scale)))], { type: 'image/jpeg' });
  };
  const codec: PictureCodec = { open: vi.fn(async () => ({ encode, release })) };
  return { codec, calls, release };
}

/** A photo whose JPEG size grows with quality and with the area of the picture. */
const photo = (fullSize: number) => (quality: number, scale: number) =>
  fullSize * (0.1 + 0.9 * quality) * scale * scale;

describe('which files are compressed', () => {
  it.each([
    { name: 'a text file', file: fileOf(3000 * KB, 'text/plain'), compress: false },
    { name: 'a file without type', file: fileOf(3000 * KB, ''), compress: false },
    { name: 'a small image', file: fileOf(200 * KB, 'image/png'), compress: false },
    { name: 'an image of exactly 1500 KB', file: fileOf(1500 * KB, 'image/jpeg'), compress: false },
    { name: 'an image one byte over', file: fileOf(1500 * KB + 1, 'image/jpeg'), compress: true },
    { name: 'a large PNG', file: fileOf(4000 * KB, 'image/png'), compress: true },
  ])('$name: $compress', ({ file, compress }) => {
    expect(needsCompression(file)).toBe(compress);
  });

  it('hands small images and other files back untouched, without opening them', async () => {
    const { codec } = fakeCodec(() => 1);
    for (const file of [fileOf(100 * KB, 'image/jpeg'), fileOf(5000 * KB, 'application/pdf')]) {
      expect(await compressImage(file, codec)).toBe(file);
    }
    expect(codec.open).not.toHaveBeenCalled();
  });
});

describe('re-encoding a large image', () => {
  it('lands between 1425 and 1575 KB and keeps the original type', async () => {
    const original = fileOf(6000 * KB, 'image/png');
    const { codec, release } = fakeCodec(photo(6000 * KB));
    const result = await compressImage(original, codec);
    expect(result.size).toBeGreaterThanOrEqual(1425 * KB);
    expect(result.size).toBeLessThanOrEqual(1575 * KB);
    expect(result.type).toBe('image/png');
    expect(release).toHaveBeenCalledTimes(1);
  });

  it('keeps the original when the re-encoded picture would be larger', async () => {
    const original = fileOf(1600 * KB, 'image/jpeg');
    // Even the lowest quality gives 2 MB (a noisy picture): larger than the original.
    const { codec } = fakeCodec(() => 2000 * KB);
    expect(await compressImage(original, codec)).toBe(original);
  });

  it('keeps the original when the picture cannot be decoded', async () => {
    const original = fileOf(3000 * KB, 'image/jpeg');
    const codec: PictureCodec = { open: vi.fn().mockRejectedValue(new Error('broken')) };
    expect(await compressImage(original, codec)).toBe(original);
  });

  it('releases the picture when an encoding fails', async () => {
    const release = vi.fn();
    const codec: PictureCodec = {
      open: async () => ({ encode: () => Promise.reject(new Error('no memory')), release }),
    };
    const original = fileOf(3000 * KB, 'image/jpeg');
    expect(await compressImage(original, codec)).toBe(original);
    expect(release).toHaveBeenCalledTimes(1);
  });
});

describe('the search for the target size', () => {
  const target = COMPRESS_LIMIT_BYTES;

  it('answers the first encoding inside the band', async () => {
    const { codec, calls } = fakeCodec(photo(3000 * KB));
    const { encode } = await codec.open(new Blob());
    const blob = await encodeNearTarget(encode, target, 0.95);
    expect(blob.size).toBeGreaterThanOrEqual(0.95 * target);
    expect(blob.size).toBeLessThanOrEqual(1.05 * target);
    expect(calls.every(([, scale]) => scale === 1)).toBe(true);
  });

  it('scales the picture down when every quality is too large', async () => {
    const { codec, calls } = fakeCodec(photo(40_000 * KB));
    const { encode } = await codec.open(new Blob());
    const blob = await encodeNearTarget(encode, target, 0.95);
    expect(blob.size).toBeLessThanOrEqual(1.05 * target);
    expect(Math.min(...calls.map(([, scale]) => scale))).toBeLessThan(1);
  });

  it('answers the largest encoding under the band when the band cannot be reached', async () => {
    // A flat picture: at most 300 KB at the best quality.
    const { codec } = fakeCodec((quality) => 300 * KB * quality);
    const { encode } = await codec.open(new Blob());
    const blob = await encodeNearTarget(encode, target, 0.95);
    expect(blob.size).toBeGreaterThan(290 * KB);
    expect(blob.size).toBeLessThan(0.95 * target);
  });

  it('gives up with the smallest encoding after a bounded number of tries', async () => {
    const { codec, calls } = fakeCodec(() => 10_000 * KB);
    const { encode } = await codec.open(new Blob());
    const blob = await encodeNearTarget(encode, target, 0.95);
    expect(blob.size).toBe(10_000 * KB);
    expect(calls.length).toBeLessThanOrEqual(28);
  });
});
