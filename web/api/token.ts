import { StorageKey } from '@/bootstrap/storage';

/** The session bearer token, kept in local storage as raw text. */

export function getToken(): string | null {
  return localStorage.getItem(StorageKey.token);
}

export function setToken(token: string): void {
  localStorage.setItem(StorageKey.token, token);
}

export function clearToken(): void {
  localStorage.removeItem(StorageKey.token);
}

export function isLoggedIn(): boolean {
  return Boolean(getToken());
}
