import { postData, postDone } from './client';

/** The store's print configuration and its cloud printer ("打印设置"). */

export type PrintMode = 'local' | 'cloud';

/** The print configuration as the back end answers it, with the store texts it prints. */
export interface PrintConfigRecord {
  print_mode: PrintMode;
  auto_print: boolean;
  name: string;
  endnote: string;
  phone: boolean;
  address: boolean;
  operator: boolean;
  qrcode: boolean;
  barcode: boolean;
  member_name: boolean;
  member_mobile: boolean;
  /** The bound cloud printer; 0 when none. */
  printer_id: number;
  /** The cloud printer's state: 0 offline, 1 normal, 2 fault. */
  status: number;
  store_contact_mobile: string;
  store_address: string;
  store_qrcode: string;
}

/** The fields the form sends back. */
export type PrintConfigForm = Omit<
  PrintConfigRecord,
  'printer_id' | 'status' | 'store_contact_mobile' | 'store_address' | 'store_qrcode'
>;

export interface CloudPrinter {
  name: string;
  sn: string;
}

/** The configuration; whatever object the server sent (fields may be missing). */
export const getPrintConfig = () =>
  postData<Partial<PrintConfigRecord> | null>('/api/store/setting/printer/config');

export const savePrintConfig = (form: PrintConfigForm) =>
  postDone('/api/store/setting/printer/config-form', form);

/** The bound cloud printer, or null. */
export const getCloudPrinter = () =>
  postData<CloudPrinter | null>('/api/store/setting/printer/detail');

export const saveCloudPrinter = (printer: CloudPrinter) =>
  postDone('/api/store/setting/printer/form', printer);
