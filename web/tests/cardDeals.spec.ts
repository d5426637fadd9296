import { describe, expect, it } from 'vitest';
import type { HeldCard } from '@/api/card';
import {
  amountLine,
  cardLine,
  commissionAmount,
  confirmRefusal,
  hasMember,
  pickedItems,
  readMode,
  requestPayAmount,
  timesLine,
  timesReady,
} from '@/trade/applyCard';
import {
  cardCartLine,
  cardChoices,
  cardGrid,
  storedCartLine,
  surplusOf,
  usable,
  useQuantityMax,
  usesText,
} from '@/trade/useCardChoice';
import { exchangeMax, pointsAfter, pointsPrice, requiredPoints } from '@/trade/integralExchange';

describe('card opening and top-up', () => {
  it.each([
    ['1', '1'],
    ['2', '2'],
    ['3', '3'],
    [null, '1'],
    ['4', '1'],
    [2, '1'],
  ])('reads the stored mode %s as %s', (stored, mode) => {
    expect(readMode(stored)).toBe(mode);
  });

  it('builds the top-up line: credited 1000 for 900 received', () => {
    const line = amountLine({ amount: 1000, price: 900 });
    expect(line).toMatchObject({
      id: 1,
      name: '快捷充值',
      price: '900.00',
      original_price: '1000.00',
      total: '1000.00',
      type: 3,
      number: 1,
    });
  });

  it('builds the count top-up line at the received amount', () => {
    expect(timesLine({ price: 300.5, products: [] })).toMatchObject({
      name: '快捷充次',
      price: '300.50',
      original_price: '300.50',
      total: '300.50',
    });
  });

  it('builds the card line at the card price, editable', () => {
    expect(cardLine({ id: 7, name: '洗车次卡', price: '100.00', type: 1 })).toMatchObject({
      id: 7,
      price: 100,
      original_price: 100,
      total: 100,
      type: 1,
    });
  });

  const items = [{ product_id: 5, name: '洗车', number: 2 }];
  it.each([
    [
      '2',
      { amount: 1000, price: undefined },
      { price: undefined, products: [] },
      '请输入充值金额和实收金额',
    ],
    ['2', { amount: 0, price: 10 }, { price: undefined, products: [] }, '请输入充值金额和实收金额'],
    ['2', { amount: 10, price: 9 }, { price: undefined, products: [] }, undefined],
    ['3', { amount: undefined, price: undefined }, { price: 10, products: [] }, '请选择充值项目'],
    [
      '3',
      { amount: undefined, price: undefined },
      { price: undefined, products: items },
      '请输入实收金额',
    ],
    ['3', { amount: undefined, price: undefined }, { price: 0, products: items }, '请输入实收金额'],
    ['3', { amount: undefined, price: undefined }, { price: 10, products: items }, undefined],
    ['1', { amount: undefined, price: undefined }, { price: undefined, products: [] }, undefined],
  ] as const)('mode %s refuses "确定" with %s %s: %s', (mode, amount, times, refusal) => {
    expect(
      confirmRefusal(mode, { ...amount }, { price: times.price, products: [...times.products] }),
    ).toBe(refusal);
  });

  it('drops the count line when the received amount is cleared', () => {
    expect(timesReady({ price: 10, products: items })).toBe(true);
    expect(timesReady({ price: undefined, products: items })).toBe(false);
  });

  it('resets every picked service to one use, once each', () => {
    expect(
      pickedItems([
        { product_id: 5, name: '洗车' },
        { product_id: 6, name: '打蜡' },
        { product_id: 5, name: '洗车' },
      ]),
    ).toEqual([
      { product_id: 5, name: '洗车', number: 1 },
      { product_id: 6, name: '打蜡', number: 1 },
    ]);
  });

  it.each([
    [{ id: 3, name: '甲', mobile: '-', balance: 0 }, true],
    [{ name: '散客', mobile: '-', balance: 0 }, false],
    [{ name: '', mobile: '', balance: 0 }, false],
    [{ name: '', mobile: '13912345678', balance: 0 }, true],
  ])('needs a member or a typed mobile: %o', (member, ok) => {
    expect(hasMember(member)).toBe(ok);
  });

  it('sends the line price as pay_amount only when selling a card', () => {
    const line = { ...cardLine({ id: 7, name: '卡', price: 100, type: 1 }), price: 88.5 };
    expect(requestPayAmount('1', line)).toBe('88.50');
    expect(requestPayAmount('2', amountLine({ amount: 10, price: 9 }))).toBe('0');
    expect(requestPayAmount('1', undefined)).toBe('0');
  });

  it('asks commissions on the credited amount, the received amount or the card price', () => {
    const times = { price: 300, products: items };
    expect(commissionAmount('2', undefined, { amount: 1000, price: 900 }, times)).toBe(1000);
    expect(commissionAmount('3', timesLine(times), { amount: 0, price: 0 }, times)).toBe(300);
    expect(
      commissionAmount(
        '1',
        cardLine({ id: 1, name: '卡', price: 66, type: 1 }),
        {
          amount: 0,
          price: 0,
        },
        times,
      ),
    ).toBe(66);
  });
});

const item = (name: string, current: number, numberType: 1 | 2 = 1, cost = '25.00') => ({
  product: { id: name.length, name, price: '30.00', type: 2, images: [] },
  current_number: current,
  number_type: numberType,
  cost_price: cost,
});

const held = (patch: Partial<HeldCard>): HeldCard => ({
  id: 1,
  name: '卡',
  type: 1,
  type_name: '次卡',
  products: [],
  valid: 1,
  finished: 0,
  valid_type: 1,
  valid_type_name: '永久有效',
  ...patch,
});

describe('card use', () => {
  it('starts with the stored balance when there is one, then the cards with their texts', () => {
    const rows = cardChoices(
      [
        held({ id: 9, products: [item('洗车', 3), item('打蜡', 1)] }),
        held({
          id: 10,
          type: 4,
          type_name: '时长卡',
          products: [item('洗车', 0, 2), item('打蜡', 2)],
        }),
        held({ id: 11, type: 2, type_name: '通卡', surplus: '剩余 8/10 次' }),
      ],
      '50',
      '¥',
      () => 'uuid-1',
    );
    expect(rows.map((row) => [row.id, row.name, row.surplus])).toEqual([
      ['uuid-1', '储值卡', '余额：¥50'],
      [9, '卡', '洗车 x 3 次, 打蜡 x 1 次'],
      [10, '卡', '洗车 x 不限次数, 打蜡 x 2次'],
      [11, '卡', '剩余 8/10 次'],
    ]);
    expect(rows[0].type).toBe(3);
  });

  it('has no stored-value row at a balance of 0 and no cards: an empty choice', () => {
    expect(cardChoices([], '0.00', '¥')).toEqual([]);
    expect(cardChoices([], 0, '¥')).toEqual([]);
  });

  it('keeps the surplus the back end sent for other types', () => {
    expect(surplusOf(held({ type_name: '储值卡', surplus: '储值 100.00 元' }))).toBe(
      '储值 100.00 元',
    );
  });

  it('shows what is left of each item and which can be used', () => {
    const grid = cardGrid({
      id: 9,
      name: '卡',
      type: 4,
      type_name: '时长卡',
      products: [item('洗车', 0, 2), item('打蜡', 2), item('抛光', 0)],
      surplus: '',
    });
    expect(grid.map((entry) => [usesText(entry, 4), usable(entry)])).toEqual([
      ['不限次数', true],
      ['余次：2', true],
      ['已用尽', false],
    ]);
    expect(usesText(grid[0], 1)).toBe('已用尽');
    expect(grid[1]).toMatchObject({ card_id: 9, card_cost_price: 25, number: 2 });
  });

  it.each([
    [{ uses_left: 2, number_type: 1 }, false, 2],
    [{ uses_left: 0, number_type: 1 }, false, 1],
    [{ uses_left: 0, number_type: 2 }, false, 999],
    [{ stock: 5 }, true, 5],
    [{ stock: 0 }, true, 999],
    [{ stock: -3 }, true, 999],
  ])('bounds the quantity of %o (stored %s) at %i', (patch, stored, most) => {
    const base = cardCartLine({
      id: 1,
      name: '洗车',
      images: [],
      price: 30,
      type: 2,
      stock: 0,
      card_cost_price: 25,
      number: 0,
      number_type: 1,
      card_id: 9,
    });
    expect(useQuantityMax({ ...base, ...patch }, stored)).toBe(most);
  });

  it('makes stored-balance lines from catalogue items', () => {
    expect(
      storedCartLine({ id: 4, name: '机油', price: '45.50', type: 1, stock: 8 } as never, 'k'),
    ).toMatchObject({ key: 'k', id: 4, price: 45.5, original_price: 45.5, stock: 8, card_id: 0 });
  });
});

describe('points exchange', () => {
  it.each([
    [100, 30, 3],
    [90, 30, 3],
    [29, 30, 1],
    [0, 30, 1],
    [100, 0, 999],
    ['100', 7, 14],
  ])('with %s points an item of %i points allows at most %i', (points, price, most) => {
    expect(exchangeMax(points, price)).toBe(most);
  });

  it('reads the points price, 0 when missing', () => {
    expect(pointsPrice({ integral: 30 })).toBe(30);
    expect(pointsPrice({})).toBe(0);
  });

  it('shows the points required and what is left, negative when short', () => {
    expect(requiredPoints(30, 3)).toBe(90);
    expect(pointsAfter(100, 30, 3)).toBe(10);
    expect(pointsAfter(20, 30, 1)).toBe(-10);
  });
});
