import { uploadFile } from '@/api/common';
import { compressImage, type PictureCodec } from './compressImage';

export const FALLBACK_UPLOAD_NAME = 'uploadimg';

/**
 * Compresses `file` when it is a large image and posts it as `file` to the upload endpoint
 * under its own name. Answers the stored file's URL.
 */
export async function uploadImage(
  file: File,
  onProgress?: (percent: number) => void,
  codec?: PictureCodec,
): Promise<string> {
  const body = await compressImage(file, codec);
  const name = file.name || FALLBACK_UPLOAD_NAME;
  const wrapped = new File([body], name, { type: body.type || file.type });
  return uploadFile(wrapped, name, onProgress);
}
