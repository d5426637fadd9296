import { postData, postDone } from './client';

/** The store's own settings (the store settings screen). */

export interface StoreRecord {
  id?: number;
  name: string;
  avatar: string;
  industry_id?: number;
  province?: string;
  city?: string;
  area?: string;
  address: string;
  contact_name: string;
  contact_mobile: string;
  contact_wechat?: string;
  official_account_qrcode?: string;
  images: string[];
  introduction: string;
  balance?: number | string;
}

/** The store's record, or null when the server sent none. */
export const getStoreDetail = () => postData<StoreRecord | null>('/api/store/detail');

export const saveStore = (record: StoreRecord) => postDone('/api/store/form', record);
