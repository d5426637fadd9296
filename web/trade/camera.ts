/** The rear camera of the remark dialog: opening it, its failure text, one JPEG frame. */

export const NO_CAMERA = '当前环境不支持摄像头，请改用旁边的「选择图片」上传';
export const FRAME_UNREADABLE = '无法读取摄像头画面';
export const JPEG_QUALITY = 0.92;

/** Video only, the camera facing away from the user. */
export async function openRearCamera(devices: MediaDevices | undefined): Promise<MediaStream> {
  if (!devices || typeof devices.getUserMedia !== 'function') throw new Error(NO_CAMERA);
  return devices.getUserMedia({ video: { facingMode: 'environment' }, audio: false });
}

/** What the dialog shows when the camera did not open. */
export function cameraFailureText(error: unknown): string {
  const cause = error instanceof Error ? error.message : typeof error === 'string' ? error : '';
  return `无法打开摄像头：${cause || '未知错误'}。可点“取消”后改用「选择图片」上传。`;
}

export function stopStream(stream: MediaStream | undefined): void {
  stream?.getTracks().forEach((track) => track.stop());
}

/** The video's current frame at its own size as "photo-<ms>.jpg". */
export function captureFrame(video: HTMLVideoElement, now: number): Promise<File> {
  const canvas = document.createElement('canvas');
  canvas.width = video.videoWidth;
  canvas.height = video.videoHeight;
  const context = canvas.getContext('2d');
  if (!context) return Promise.reject(new Error(FRAME_UNREADABLE));
  context.drawImage(video, 0, 0, canvas.width, canvas.height);
  return new Promise((resolve, reject) => {
    canvas.toBlob(
      (blob) => {
        if (!blob) reject(new Error(FRAME_UNREADABLE));
        else resolve(new File([blob], `photo-${now}.jpg`, { type: 'image/jpeg' }));
      },
      'image/jpeg',
      JPEG_QUALITY,
    );
  });
}
