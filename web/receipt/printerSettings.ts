import type { PrintConfigForm, PrintConfigRecord } from '@/api/printer';
import { PRINT_CONFIG_DEFAULTS } from './printConfig';

/** The rules of the "打印设置" tab apart from its component. */

export type PrinterTabForm = PrintConfigForm & Pick<PrintConfigRecord, 'printer_id' | 'status'>;

export const CLOUD_NEEDS_PRINTER = '云打印需要先设置打印机，或切换为本地打印机';

export const MODE_HINTS = {
  desktop: '本地打印：请在下方选择要使用的小票机。',
  browser: '本地打印：调起浏览器系统打印对话框，使用本机已安装驱动，无需 SN 码',
  cloud: '云打印：通过SN码绑定的云打印机打印，需在下方设置打印机',
} as const;

export function modeHint(mode: string, desktop: boolean): string {
  if (mode === 'cloud') return MODE_HINTS.cloud;
  return desktop ? MODE_HINTS.desktop : MODE_HINTS.browser;
}

export function blankPrinterForm(): PrinterTabForm {
  const { store_contact_mobile, store_address, store_qrcode, ...form } = PRINT_CONFIG_DEFAULTS;
  void store_contact_mobile;
  void store_address;
  void store_qrcode;
  return { ...form };
}

/** The form with every field the answer carries taken from it; an empty mode is "local". */
export function formFromAnswer(form: PrinterTabForm, answer: unknown): PrinterTabForm {
  const next = { ...form };
  const record = (answer && typeof answer === 'object' ? answer : {}) as Record<string, unknown>;
  for (const key of Object.keys(next) as (keyof PrinterTabForm)[]) {
    if (key in record && record[key] !== undefined)
      (next as Record<string, unknown>)[key] = record[key];
  }
  next.print_mode = record.print_mode === 'cloud' ? 'cloud' : 'local';
  return next;
}

/** What "保存设置" sends: the configuration without the printer's id and state. */
export function formRequest(form: PrinterTabForm): PrintConfigForm {
  const { printer_id, status, ...request } = form;
  void printer_id;
  void status;
  return request;
}

/** The cloud printer's state as a tag: its text and colour. */
export function statusTag(status: unknown): { text: string; color: string } {
  switch (status) {
    case 0:
      return { text: '离线', color: 'red' };
    case 1:
      return { text: '正常', color: 'green' };
    case 2:
      return { text: '异常', color: 'orange' };
    default:
      return { text: '未知', color: 'gray' };
  }
}
