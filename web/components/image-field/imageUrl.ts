/** How the image field reads the URLs it holds. */
import { apiBase } from '@/api/client';

const IMAGE_EXTENSION = /\.(jpe?g|png|gif|bmp|webp)$/i;

/** Where stored paths such as "/uploads/…" are served; the API server in use unless configured. */
export function storageBase(): string {
  return import.meta.env.VITE_STORAGE_BASE ?? apiBase();
}

/** A picture by its extension (any case), ignoring a query or fragment. */
export function isImageUrl(url: string): boolean {
  const path = url.split(/[?#]/, 1)[0];
  return IMAGE_EXTENSION.test(path);
}

/** The address to show: a stored path gets the storage base in front; anything else stays. */
export function displayUrl(url: string, base: string = storageBase()): string {
  if (!url.startsWith('/') || url.startsWith('//')) return url;
  return base.replace(/\/+$/, '') + url;
}

/** The field's value as a list: a list as it is, one URL as a list of one, empty as none. */
export function toUrlList(value: string | string[] | null | undefined): string[] {
  if (Array.isArray(value)) return value.filter((url) => typeof url === 'string' && url !== '');
  return value ? [value] : [];
}
