import type { Member } from '@/api/member';
import { toCents } from '@/api/money';

/** How the member list shows a member's cells. */

export const MASKED_MOBILE = '****';
export const NO_MOBILE = '未绑定手机号';

export interface MobileCell {
  text: string;
  /** The member has no number: shown greyed. */
  empty: boolean;
}

/** The mobile cell: the number, "****" without `member:phone`, "未绑定手机号" when empty. */
export function mobileCell(mobile: string | null | undefined, maySee: boolean): MobileCell {
  const number = (mobile ?? '').trim();
  if (!number) return { text: NO_MOBILE, empty: true };
  return { text: maySee ? number : MASKED_MOBILE, empty: false };
}

/** The account cell's lines: the balance when above 0, the remaining counts when above 0. */
export function accountLines(member: Partial<Member>, money: (value: unknown) => string): string[] {
  const lines: string[] = [];
  if ((toCents(member.balance) ?? 0) > 0) lines.push(`余额：${money(member.balance)}`);
  const counts = Number(member.products_count ?? member.product_count) || 0;
  if (counts > 0) lines.push(`卡项：${counts} 次 `);
  return lines;
}

export type AvatarKind = 'male' | 'female' | 'neutral';

export function avatarKind(gender: unknown): AvatarKind {
  const value = String(gender ?? '');
  if (value === '1') return 'male';
  if (value === '2') return 'female';
  return 'neutral';
}

/** The time column: registration, or in the recycle bin the deletion ("-" when unknown). */
export function timeCell(member: Partial<Member>, trashed: boolean): string {
  if (trashed) return member.deleted_at || '-';
  return member.created_at ?? '';
}
