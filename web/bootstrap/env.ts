import { ref } from 'vue';

/** Environment flags, computed once when this module loads. */

export interface EnvironmentProbe {
  window?: Window & typeof globalThis;
}

const DESKTOP_UA_TOKEN = 'KorvaStore/';
const DESKTOP_SCHEMES = ['app:'];
const DESKTOP_HOSTS = ['app.localhost'];

/** True inside the desktop shell: its bridge, its user-agent token, its scheme or host. */
export function detectDesktop(win: (Window & typeof globalThis) | undefined): boolean {
  if (!win) return false;
  if (win.__KORVA_DESKTOP__) return true;
  if (win.navigator?.userAgent?.includes(DESKTOP_UA_TOKEN)) return true;
  const { protocol, hostname } = win.location ?? {};
  if (protocol && DESKTOP_SCHEMES.includes(protocol)) return true;
  return Boolean(hostname && DESKTOP_HOSTS.includes(hostname));
}

export function detectFinePointer(win: (Window & typeof globalThis) | undefined): boolean {
  try {
    return Boolean(win?.matchMedia?.('(hover: hover) and (pointer: fine)').matches);
  } catch {
    return false;
  }
}

export function detectChromium(userAgent: string): boolean {
  return /chrome|chromium|edg|opr|brave/i.test(userAgent);
}

const win = typeof window === 'undefined' ? undefined : window;

export const isDesktop = detectDesktop(win);
export const isFinePointer = detectFinePointer(win);
export const isChromium = detectChromium(win?.navigator?.userAgent ?? '');
export const isUnsupportedBrowser = isFinePointer && !isChromium;
export const unsupportedBrowserText = isUnsupportedBrowser
  ? '当前浏览器不支持一键安装到桌面，建议使用 Chrome 或 Edge 浏览器访问后重试。'
  : '';

/** Reactive: the app runs installed (desktop shell, or a standalone browser window). */
export const installed = ref(isDesktop);
/** Reactive: the browser offered an install prompt that is being held back. */
export const canInstall = ref(false);
