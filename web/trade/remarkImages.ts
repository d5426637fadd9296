import { Message } from '@arco-design/web-vue';
import { uploadFile } from '@/api/common';
import { compressImage } from '@/components/image-field/compressImage';

/** The pictures attached to a trade: at most nine, each compressed and uploaded in turn. */

export const MAX_TRADE_IMAGES = 9;
export const REMARK_MAX = 150;
export const TOO_MANY_IMAGES = '最多上传 9 张图片';
export const NO_IMAGE_FILES = '请选择图片文件';
export const UPLOAD_FAILED = '图片上传失败，请重试';

export type ImageChoice = { ok: true; files: File[] } | { ok: false; error: string };

/** Which of the chosen files are taken: images only, as many as still fit. */
export function imagesToTake(chosen: readonly File[], attached: number): ImageChoice {
  if (attached >= MAX_TRADE_IMAGES) return { ok: false, error: TOO_MANY_IMAGES };
  const files = chosen
    .filter((file) => file.type.startsWith('image/'))
    .slice(0, MAX_TRADE_IMAGES - attached);
  return files.length ? { ok: true, files } : { ok: false, error: NO_IMAGE_FILES };
}

/** One picture through the image compression, posted under its own name and type. */
export async function uploadTradeImage(file: File): Promise<string> {
  const body = await compressImage(file);
  const name = file.name || 'upload.jpg';
  const wrapped = new File([body], name, { type: file.type || body.type || 'image/jpeg' });
  return uploadFile(wrapped, name);
}

/**
 * Uploads `files` one after another under a lasting "上传中..." message; answers the URLs in
 * order, or nothing when one failed (the batch is dropped).
 */
export async function uploadTradeImages(
  files: readonly File[],
  upload: (file: File) => Promise<string> = uploadTradeImage,
): Promise<string[] | undefined> {
  const busy = Message.loading({ content: '上传中...', duration: 0 });
  const urls: string[] = [];
  try {
    for (const file of files) urls.push(await upload(file));
  } catch {
    busy.close();
    Message.error(UPLOAD_FAILED);
    return undefined;
  }
  busy.close();
  Message.success(`已上传 ${urls.length} 张图片`);
  return urls;
}
