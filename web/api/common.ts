import { getData, getList, postData, upload } from './client';

/** Shared look-ups: store types, configuration, the contact picture, uploads. */

export interface Industry {
  id: number;
  name: string;
  children?: Industry[];
}

export interface PaymentType {
  id: number;
  name: string;
}

export interface CommonConfig {
  payment_types: PaymentType[];
  [key: string]: unknown;
}

export const getIndustries = () => getList<Industry>('/api/common/industry');

/** The configuration; `payment_types` is always a list. */
export async function getCommonConfig(): Promise<CommonConfig> {
  const data = await getData<Partial<CommonConfig> | null>('/api/common/config');
  const types = data?.payment_types;
  return { ...data, payment_types: Array.isArray(types) ? types : [] };
}

/** The address of the customer-service contact picture ('' when there is none). */
export const getContactImage = async () =>
  (await postData<{ image?: string } | null>('/api/store/contact'))?.image ?? '';

/** Posts a file as `file`; answers the stored file's address. */
export const uploadFile = async (
  file: Blob,
  fileName: string,
  onProgress?: (percent: number) => void,
) => (await upload('/api/store/upload', file, fileName, onProgress)).data;
