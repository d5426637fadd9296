import { useLocalStorage, type RemovableRef } from '@vueuse/core';

/** Keys of the browser storage used across the interface (all on the page's origin). */
export const StorageKey = {
  token: 'token',
  loginConfig: 'login-config',
  printConfig: 'print-config',
  localPrinterName: 'local-printer-name',
  tradePrintReceipt: 'trade-print-receipt',
  quickAmountCurrency: 'quick-amount-currency',
  quickOrderProductType: 'quick-order-product-type',
  useCardProductType: 'use-card-product-type',
  applyCardType: 'apply-card-type',
  pendingOrders: 'korva-trade-pending-orders',
  noticeSoundEnabled: 'notice-sound-enabled',
  noticeCenterLeader: 'notice-center-leader',
  lastAutoReload: 'desktop:last-auto-reload',
  theme: 'arco-theme',
  autoUpdateBooted: 'desktop-auto-update-booted',
  autoUpdateReloaded: 'desktop-auto-update-reloaded',
} as const;

/**
 * A value mirrored to local storage: objects as JSON, booleans as "true"/"false", strings as
 * raw text. A missing key reads as the default and the default is written back; a change made
 * in another window of the same origin updates the value here. Objects are merged over their
 * defaults on read, so a stored copy from an older build gains new fields.
 */
export function useStoredValue<T extends string | number | boolean | object>(
  key: string,
  defaults: T,
): RemovableRef<T> {
  const isPlainObject = typeof defaults === 'object' && !Array.isArray(defaults);
  return useLocalStorage<T>(key, defaults, {
    writeDefaults: true,
    listenToStorageChanges: true,
    mergeDefaults: isPlainObject,
  });
}

export interface LoginConfig {
  rememberPassword: boolean;
  mobile: string;
  /** Left by older builds; read once to fill the form, then removed. */
  password?: string;
}

export const useLoginConfig = () =>
  useStoredValue<LoginConfig>(StorageKey.loginConfig, { rememberPassword: true, mobile: '' });

export const useCurrency = () => useStoredValue<string>(StorageKey.quickAmountCurrency, '¥');
