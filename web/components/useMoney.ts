import { centsText, toCents } from '@/api/money';
import { useCurrency } from '@/bootstrap/storage';

/** An amount in yuan (number or numeric text) with two decimals after the currency symbol. */
export function formatMoney(value: unknown, symbol: string): string {
  return `${symbol}${centsText(toCents(value) ?? 0)}`;
}

/** `money(value)` with the shop's chosen currency symbol ("quick-amount-currency"). */
export function useMoney() {
  const currency = useCurrency();
  return { currency, money: (value: unknown) => formatMoney(value, currency.value) };
}
