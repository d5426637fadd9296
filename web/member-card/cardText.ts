import type { CardProduct } from '@/api/card';

/** The texts of the card catalogue's table. */

/**
 * "包含内容": a stored-value card's total value + " 元 "; otherwise each item as name + " x "
 * + its uses (a duration card: number + "次", or "不限次数" when it has none), each followed by
 * a space and all but the last by "；".
 */
export function contentText(card: Pick<CardProduct, 'type' | 'products' | 'total_money'>): string {
  if (card.type === 3) return `${card.total_money || 0} 元 `;
  const items = card.products ?? [];
  return items
    .map((item, index) => {
      let uses = String(item.number ?? '');
      if (card.type === 4) uses = Number(item.number) > 0 ? `${item.number}次` : '不限次数';
      return `${item.name} x ${uses} ${index < items.length - 1 ? '；' : ''}`;
    })
    .join('');
}

/** "有效期": "永久有效", or "开卡后" + days + "天". */
export function validityText(card: Pick<CardProduct, 'valid_type' | 'valid_days'>): string {
  return Number(card.valid_type) === 2 ? `开卡后${card.valid_days ?? ''}天` : '永久有效';
}
