import { uploadFile } from '@/api/common';

const COMPRESS_OPTIONS = { maxSizeMB: 1, maxWidthOrHeight: 1920, useWebWorker: true };

/** Compresses an image in the browser (other files pass as they are), then uploads it. */
export async function compressAndUpload(
  file: File,
  onProgress?: (percent: number) => void,
): Promise<string> {
  let body: Blob = file;
  if (file.type.startsWith('image/') && file.type !== 'image/gif') {
    const { default: imageCompression } = await import('browser-image-compression');
    try {
      body = await imageCompression(file, COMPRESS_OPTIONS);
    } catch {
      body = file;
    }
  }
  const res = await uploadFile(body, file.name, onProgress);
  return res.data;
}
