/**
 * Thin wrappers of the desktop shell's native commands. Each loads the bridge on first use and
 * passes the command's result or failure through unchanged. Outside the shell every call fails.
 */

export interface DesktopBridge {
  invoke<T = unknown>(command: string, args?: Record<string, unknown>): Promise<T>;
}

let bridge: DesktopBridge | undefined;

/** The shell's bridge; fails when the page does not run inside the shell. */
export function loadBridge(): DesktopBridge {
  if (!bridge) {
    const found = typeof window === 'undefined' ? undefined : window.__KORVA_DESKTOP__;
    if (!found) throw new Error('当前不在桌面客户端中');
    bridge = found;
  }
  return bridge;
}

/** Forget the loaded bridge (tests swap it). */
export function resetBridge(): void {
  bridge = undefined;
}

export async function invokeDesktop<T>(
  command: string,
  args: Record<string, unknown> = {},
): Promise<T> {
  return loadBridge().invoke<T>(command, args);
}

export interface DesktopInfo {
  app_version?: string | null;
  platform?: string | null;
  current_version?: string | null;
  active_version?: string | null;
  update_base?: string | null;
}

export interface FrontendUpdate {
  version: string;
  notes?: string | null;
}

/** RGBA bytes, four per pixel, row by row; a canvas's `ImageData.data` crosses fastest. */
export interface SilentReceipt {
  pixels: Uint8ClampedArray | Uint8Array | number[];
  width: number;
  height: number;
  heightMm: number;
  printerName?: string | null;
}

export interface PrintOutcome {
  ok: boolean;
  message: string;
}

export const printReceiptSilent = (receipt: SilentReceipt) =>
  invokeDesktop<PrintOutcome>('print_receipt_silent', { ...receipt });
export const listPrinters = () => invokeDesktop<string[]>('list_printers');
export const desktopInfo = () => invokeDesktop<DesktopInfo>('desktop_info');
export const checkFrontendUpdate = () =>
  invokeDesktop<FrontendUpdate | null>('check_frontend_update');
export const applyFrontendUpdate = () => invokeDesktop<string>('apply_frontend_update');

/** A failure's message: the bridge rejects with plain strings, other code with errors. */
export function failureMessage(error: unknown): string {
  if (typeof error === 'string') return error;
  if (error instanceof Error) return error.message;
  if (error && typeof error === 'object' && 'message' in error) {
    return String((error as { message: unknown }).message);
  }
  return String(error);
}

/** The desktop client's server address setting (the shell's `server_address_*` commands). */
export interface ServerAddressState {
  /** The address in effect; null: the interface's built-in API base. */
  address: string | null;
  /** What chose it; a command-line or environment override wins over the stored setting. */
  source: 'command-line' | 'environment' | 'setting' | null;
  /** The stored setting, whatever overrides it. */
  stored: string | null;
}

export const getServerAddress = () => invokeDesktop<ServerAddressState>('server_address_get');
/** Stores the address ("" clears the setting); resolves with the state after saving. */
export const setServerAddress = (address: string) =>
  invokeDesktop<ServerAddressState>('server_address_set', { address });
