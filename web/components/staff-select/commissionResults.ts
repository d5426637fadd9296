import type { CommissionResult } from '@/api/commission';

/**
 * The commission answers the staff dialog accepts, read as one list of entries: a list of
 * entries with `id`, `commission` and `appoint_commission`; a list whose first element holds
 * such a list under `staffs`; an object holding it under `staffs`. Anything else is empty.
 */
export function commissionResults(data: unknown): CommissionResult[] {
  let entries: unknown = data;
  if (Array.isArray(data)) {
    const first: unknown = data[0];
    if (isRecord(first) && Array.isArray(first.staffs)) entries = first.staffs;
  } else if (isRecord(data)) {
    entries = data.staffs;
  }
  if (!Array.isArray(entries)) return [];
  return entries.filter(
    (entry): entry is CommissionResult => isRecord(entry) && entry.id !== undefined,
  );
}

/** A number from an answer's value; 0 when it is not numeric. */
export function numeric(value: unknown): number {
  const amount = typeof value === 'string' ? Number(value.trim()) : Number(value);
  return typeof value !== 'boolean' && value !== null && Number.isFinite(amount) ? amount : 0;
}

/** Two decimals: multiplied by 100, rounded half up, divided by 100. */
export function roundCents(value: number): number {
  return Math.round(Number((value * 100).toFixed(6))) / 100;
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null;
}
