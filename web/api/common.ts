import { get, post, upload } from './client';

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

export const getIndustries = () => get<Industry[]>('/api/common/industry');

export const getCommonConfig = () => get<CommonConfig>('/api/common/config');

export const getContact = () => post<{ image: string }>('/api/store/contact');

export const uploadFile = (file: Blob, fileName: string, onProgress?: (percent: number) => void) =>
  upload('/api/store/upload', file, fileName, onProgress);
