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

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null;
}
