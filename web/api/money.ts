/**
 * Amounts of money on the wire. The back end keeps integer cents and reads and writes decimal
 * yuan: a JSON number (12.5) or a decimal text ("12.50"); it refuses more than two decimals,
 * so a sum like 0.1 + 0.2 (0.30000000000000004) must never be sent as it is.
 */

/** An amount in yuan as the back end sends it: a JSON number or a decimal text. */
export type Money = number | string;

/** Largest amount handled, in cents: beyond it a JavaScript number stops being exact. */
const MAX_CENTS = Number.MAX_SAFE_INTEGER;

/** Digits of a plain decimal, sign apart: "12", "12.5", ".5". */
const DECIMAL = /^(\d*)(?:\.(\d*))?$/;

/** Cents of a decimal text, rounded half away from zero at the cent; undefined when not one. */
function centsOfText(text: string): number | undefined {
  let body = text.trim();
  let sign = 1;
  if (body.startsWith('-') || body.startsWith('+')) {
    if (body.startsWith('-')) sign = -1;
    body = body.slice(1);
  }
  const parts = DECIMAL.exec(body);
  if (!parts || (parts[1] === '' && !parts[2])) return undefined;
  const fraction = (parts[2] ?? '').padEnd(3, '0');
  let cents = Number(parts[1] || '0') * 100 + Number(fraction.slice(0, 2));
  if (Number(fraction[2]) >= 5) cents += 1;
  if (!Number.isSafeInteger(cents) || cents > MAX_CENTS) return undefined;
  return cents === 0 ? 0 : sign * cents;
}

/**
 * Exact cents of an amount: a number, or a decimal text with or without sign. More than two
 * decimals round half away from zero at the cent (0.30000000000000004 → 30, 1.005 → 101).
 * Undefined for an empty value, a text that is not a plain decimal, or an amount too large to
 * be exact.
 */
export function toCents(value: unknown): number | undefined {
  if (typeof value === 'number') {
    if (!Number.isFinite(value)) return undefined;
    // The shortest decimal that reads back as this number is what the user typed.
    const text = Math.abs(value) < 1e-6 ? '0' : String(value);
    return /e/i.test(text) ? undefined : centsOfText(text);
  }
  if (typeof value === 'string') return centsOfText(value);
  return undefined;
}

/** 1250 → "12.50"; -5 → "-0.05". */
export function centsText(cents: number): string {
  const magnitude = Math.abs(cents);
  const whole = Math.floor(magnitude / 100);
  const rest = String(magnitude % 100).padStart(2, '0');
  return `${cents < 0 ? '-' : ''}${whole}.${rest}`;
}

/**
 * The amount to send: a two-decimal text ("0.30" for 0.1 + 0.2), exact whatever the sum
 * before it. Undefined when the value is not an amount; the caller leaves the key out.
 */
export function toAmount(value: unknown): string | undefined {
  const cents = toCents(value);
  return cents === undefined ? undefined : centsText(cents);
}

/** The amount in yuan as a number, for display and form fields; 0 when it is not an amount. */
export function yuanOf(value: unknown): number {
  return (toCents(value) ?? 0) / 100;
}
