/// <reference types="vite/client" />

declare const __KORVA_API_BASE__: string;
declare const __KORVA_BUILD_TARGET__: 'desktop' | 'browser';

interface ImportMetaEnv {
  readonly VITE_API_BASE?: string;
  readonly VITE_ICONFONT_URL?: string;
  readonly VITE_DEFAULT_AVATAR?: string;
  readonly VITE_STORAGE_BASE?: string;
}

interface KorvaDesktopBridge {
  invoke<T = unknown>(command: string, args?: Record<string, unknown>): Promise<T>;
}

interface Window {
  __KORVA_DESKTOP__?: KorvaDesktopBridge;
}

interface Navigator {
  standalone?: boolean;
}

declare module '*.vue' {
  import type { DefineComponent } from 'vue';
  const component: DefineComponent<object, object, unknown>;
  export default component;
}
