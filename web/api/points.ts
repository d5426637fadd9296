import { postData, postDone } from './client';

/** The store's member points rules ("会员积分"). */
export interface PointsSettings {
  /** 1: points are earned at all. */
  is_enable: 0 | 1;
  /** Yuan per point of each kind of spending; 0 earns nothing. */
  apply_card: number;
  consume: number;
  deduct_card: number;
  wemall: number;
  /** 1: points pay at the counter. */
  cash_enable: 0 | 1;
  /** Points worth 1 yuan at the counter, at least 1. */
  cash_rate: number;
}

export const getPointsSettings = () =>
  postData<Partial<PointsSettings> | null>('/api/store/setting/integral/detail');

export const savePointsSettings = (settings: PointsSettings) =>
  postDone('/api/store/setting/integral/form', settings);
