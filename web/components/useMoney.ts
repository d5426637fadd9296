import { useCurrency } from '@/bootstrap/storage';

/** An amount in yuan (number or numeric text) with two decimals after the currency symbol. */
export function formatMoney(value: unknown, symbol: string): string {
  const amount = typeof value === 'string' ? Number(value.trim() || 0) : Number(value ?? 0);
  return `${symbol}${(Number.isFinite(amount) ? amount : 0).toFixed(2)}`;
}

/** `money(value)` with the shop's chosen currency symbol ("quick-amount-currency"). */
export function useMoney() {
  const currency = useCurrency();
  return { currency, money: (value: unknown) => formatMoney(value, currency.value) };
}
