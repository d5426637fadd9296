import type { RemovableRef } from '@vueuse/core';
import { getPrintConfig, type PrintConfigRecord } from '@/api/printer';
import { getToken } from '@/api/token';
import { StorageKey, useStoredValue } from '@/bootstrap/storage';

/**
 * The store's print configuration, cached in local storage ("print-config") so receipts
 * print with the last known copy when the back end cannot be reached, and the printer this
 * machine prints on ("local-printer-name"), which never leaves the machine.
 */
export type PrintConfig = PrintConfigRecord;

export const PRINT_CONFIG_DEFAULTS: Readonly<PrintConfig> = Object.freeze({
  print_mode: 'local',
  auto_print: false,
  name: '',
  endnote: '',
  phone: true,
  address: true,
  operator: true,
  qrcode: true,
  barcode: true,
  member_name: true,
  member_mobile: true,
  printer_id: 0,
  status: 0,
  store_contact_mobile: '',
  store_address: '',
  store_qrcode: '',
});

/** The cached configuration over the defaults, so an old copy gains the fields it lacks. */
export function readCachedConfig(storage: Pick<Storage, 'getItem'> = localStorage): PrintConfig {
  try {
    const stored: unknown = JSON.parse(storage.getItem(StorageKey.printConfig) ?? 'null');
    return mergeConfig({ ...PRINT_CONFIG_DEFAULTS }, stored);
  } catch {
    return { ...PRINT_CONFIG_DEFAULTS };
  }
}

export function writeCachedConfig(
  config: PrintConfig,
  storage: Pick<Storage, 'setItem'> = localStorage,
): void {
  storage.setItem(StorageKey.printConfig, JSON.stringify(config));
}

/** This machine's printer for silent printing in the desktop shell ("" when none). */
export function useLocalPrinterName(): RemovableRef<string> {
  return useStoredValue<string>(StorageKey.localPrinterName, '');
}

/** `answer`'s fields over `cached`: fields the answer lacks keep their cached value. */
export function mergeConfig(cached: PrintConfig, answer: unknown): PrintConfig {
  if (!answer || typeof answer !== 'object' || Array.isArray(answer)) return cached;
  return { ...PRINT_CONFIG_DEFAULTS, ...cached, ...(answer as Partial<PrintConfig>) };
}

/** The cached configuration, without a request. */
export const currentPrintConfig = (): PrintConfig => readCachedConfig();

let started = false;

/**
 * Refreshes the cache from the back end at most once per page load (only with a stored
 * token); a failure keeps the cache and lets the next call try again. Answers the cache.
 */
export async function loadPrintConfig(): Promise<PrintConfig> {
  if (!getToken() || started) return currentPrintConfig();
  started = true;
  try {
    const answer = await getPrintConfig();
    writeCachedConfig(mergeConfig(readCachedConfig(), answer));
  } catch {
    console.warn('[print-config] 加载打印配置失败，使用本地缓存');
    started = false;
  }
  return currentPrintConfig();
}

/** Forgets that the configuration was loaded (tests start each case afresh). */
export function resetPrintConfigLoad(): void {
  started = false;
}
