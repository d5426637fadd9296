/** The envelope of every back-end answer. */
export interface Envelope<T = unknown> {
  code: number;
  msg: string;
  data: T;
}

/** Request part of a paged list. */
export interface PageQuery {
  page: number;
  pageSize: number;
}

/** `data` of a paged list. */
export interface Paged<T> {
  list: T[];
  total: number;
}

/** The answer of a save: the id of the record written. */
export interface Saved {
  id: number;
}

/** 0/1 flags as records carry them; screens treat any truthy value as set. */
export type Flag = 0 | 1 | boolean;
