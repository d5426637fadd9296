import type { PointsSettings } from '@/api/points';

/** The form as the screen edits it: a cleared number field is undefined. */
export interface PointsForm {
  is_enable: 0 | 1;
  apply_card: number | undefined;
  consume: number | undefined;
  deduct_card: number | undefined;
  wemall: number | undefined;
  cash_enable: 0 | 1;
  cash_rate: number | undefined;
}

export const RATE_KEYS = ['apply_card', 'consume', 'deduct_card', 'wemall'] as const;

export function blankPointsForm(): PointsForm {
  return {
    is_enable: 0,
    apply_card: 1,
    consume: 1,
    deduct_card: 1,
    wemall: 1,
    cash_enable: 0,
    cash_rate: 100,
  };
}

/** Copies every key the answer holds (own keys only), whatever its value; others stay. */
export function mergeAnswer(form: PointsForm, answer: unknown): PointsForm {
  const next = { ...form };
  if (!answer || typeof answer !== 'object') return next;
  for (const key of Object.keys(next) as (keyof PointsForm)[]) {
    if (Object.prototype.hasOwnProperty.call(answer, key)) {
      (next as Record<string, unknown>)[key] = (answer as Record<string, unknown>)[key];
    }
  }
  return next;
}

/** What "保存设置" sends: empty rates are 0, an empty cash rate is 100. */
export function settingsRequest(form: PointsForm): PointsSettings {
  const whole = (value: number | undefined, empty: number): number =>
    value === undefined || Number.isNaN(Number(value)) ? empty : Math.trunc(Number(value));
  return {
    is_enable: form.is_enable ? 1 : 0,
    apply_card: whole(form.apply_card, 0),
    consume: whole(form.consume, 0),
    deduct_card: whole(form.deduct_card, 0),
    wemall: whole(form.wemall, 0),
    cash_enable: form.cash_enable ? 1 : 0,
    cash_rate: Math.max(1, whole(form.cash_rate, 100)),
  };
}
