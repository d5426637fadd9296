import type { TradeMember, DealResult } from '@/api/deal';
import type { Member } from '@/api/member';

/** The customer of a trade: a member, a walk-in by name and number, or "散客". */

export const WALK_IN_NAME = '散客';
export const NO_MOBILE = '-';

/** A screen's starting customer: "散客" without a number. */
export function walkIn(overrides: Partial<TradeMember> = {}): TradeMember {
  return { name: WALK_IN_NAME, mobile: NO_MOBILE, balance: 0, ...overrides };
}

/** "清除" and the reset after a trade: no member, an empty name, no number. */
export function clearMember(member: TradeMember, resetBalance = true): void {
  delete member.id;
  delete member.avatar;
  member.name = '';
  member.mobile = NO_MOBILE;
  if (resetBalance) member.balance = 0;
}

/** A member picked in the member picker. */
export function pickMember(member: TradeMember, picked: Member): void {
  member.id = picked.id;
  member.name = picked.name ?? '';
  member.avatar = picked.avatar || undefined;
  member.mobile = picked.mobile || NO_MOBILE;
  member.balance = picked.balance ?? 0;
}

/**
 * The customer as the back end resolved it: with an `id` in the answer the trade takes it,
 * and the name, number and picture it carries; the balance is always the answer's.
 */
export function adoptResultMember(member: TradeMember, result: DealResult): void {
  const resolved = result.member;
  if (resolved?.id) {
    member.id = resolved.id;
    if (resolved.name !== undefined) member.name = resolved.name;
    if (resolved.mobile !== undefined) member.mobile = resolved.mobile;
    if (resolved.avatar !== undefined) member.avatar = resolved.avatar || undefined;
  }
  member.balance = resolved?.balance ?? 0;
}

export const MOBILE_PATTERN = /^1\d{10}$/;
export const MOBILE_MAX = 11;
export const BAD_MOBILE = '请输入正确的 11 位手机号';

export type WalkInInput = { ok: true; name: string; mobile: string } | { ok: false; error: string };

/**
 * The inline walk-in fields of the member bar: both trimmed; a number that is not "1" and
 * ten digits is refused; an empty number is "-".
 */
export function readWalkIn(name: string, mobile: string): WalkInInput {
  const trimmedName = name.trim();
  const trimmedMobile = mobile.trim();
  if (trimmedMobile && !MOBILE_PATTERN.test(trimmedMobile)) return { ok: false, error: BAD_MOBILE };
  return { ok: true, name: trimmedName, mobile: trimmedMobile || NO_MOBILE };
}

/** What the inline fields show of the trade's customer: the placeholders show as empty. */
export function walkInFields(member: TradeMember): { name: string; mobile: string } {
  return {
    name: member.name === WALK_IN_NAME ? '' : member.name,
    mobile: member.mobile === NO_MOBILE ? '' : member.mobile,
  };
}
