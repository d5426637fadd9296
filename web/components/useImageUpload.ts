import { uploadImage } from './image-field/uploadImage';

/**
 * Compresses an image in the browser when it is over 1500 KB (other files pass as they
 * are), then uploads it; answers the stored file's URL.
 */
export async function compressAndUpload(
  file: File,
  onProgress?: (percent: number) => void,
): Promise<string> {
  return uploadImage(file, onProgress);
}
