import { post, postData, postDone, postList, postPage } from './client';
import { toAmount, type Money } from './money';

/** Commission rules per object and job, the requested-staff reward, commission proposals. */

/** Kinds of objects rules are set for, in the order of the settings tabs. */
export type ConfigurableType = 1 | 2 | 3 | 4;

export const CONFIGURABLE_TYPES: { type: ConfigurableType; title: string }[] = [
  { type: 1, title: '实物商品' },
  { type: 2, title: '服务项目' },
  { type: 3, title: '快速消费' },
  { type: 4, title: '会员办卡' },
];

/** Quick payments are one object with this id. */
export const QUICK_PAYMENTS: ConfigurableType = 3;
export const QUICK_PAYMENTS_ID = 1;

/** How a rule pays: 2 a percentage of the staff member's performance, 1 an amount per use. */
export type CommissionWay = 1 | 2;
export const BY_PERCENT: CommissionWay = 2;
export const BY_AMOUNT: CommissionWay = 1;

export interface ConfigurableObject {
  id: number;
  name: string;
  /** "-" for quick payments. */
  price: Money;
  configured?: boolean;
}

export interface CommissionRule {
  id: number;
  job_id: number;
  job?: { id: number; name: string };
  configurable_type: ConfigurableType;
  configurable_id: number;
  type: CommissionWay;
  rate?: Money | null;
  fixed_amount?: Money | null;
  deduct_cost: boolean;
  share_out?: unknown;
  appoint_type: CommissionWay;
  appoint_value?: Money | null;
}

export interface ConfigurableQuery {
  type: ConfigurableType;
  page: number;
  pageSize: number;
  total?: number;
  words?: string;
}

/** One staff member's proposal, in the first of the shapes the staff dialog accepts. */
export interface CommissionResult {
  id: number;
  commission: Money;
  appoint_commission: Money;
}

/** A ticked staff member as the proposal requests send it. */
export interface StaffChoice {
  id: number;
  is_appoint: 0 | 1;
}

export interface ConsumeCalc {
  type: 'consume';
  member_id: number;
  products: {
    id: number;
    type?: number;
    price: Money;
    real_price: Money;
    number: number;
    is_custom_price: 0 | 1;
    staffs: StaffChoice[];
  }[];
}

export interface StoredValueCalc {
  type: 'fast-stored';
  amount: Money;
  staffs: StaffChoice[];
}

export interface OpenCardCalc {
  card: { id: number; price: Money };
  staffs: StaffChoice[];
}

export const getConfiguredIds = (type: ConfigurableType) =>
  postList<number>('/api/store/commission/configured', { type }).then((ids) => ids.map(Number));

export const getConfigurable = (query: ConfigurableQuery) =>
  postPage<ConfigurableObject>('/api/store/commission/configurable', query);

export const getCommissionDetail = (configurableType: ConfigurableType, configurableId: number) =>
  postData<{ configs?: CommissionRule[] } | null>('/api/store/commission/detail', {
    configurable_type: configurableType,
    configurable_id: configurableId,
    configs: [],
  }).then((data) => (Array.isArray(data?.configs) ? data.configs : []));

/** Rates and amounts go as two-decimal text; empty ones as "0.00". */
export const saveCommission = (
  configurableType: ConfigurableType,
  configurableId: number,
  configs: CommissionRule[],
) =>
  postDone('/api/store/commission/form', {
    configurable_type: configurableType,
    configurable_id: configurableId,
    configs: configs.map((rule) => ({
      ...rule,
      rate: toAmount(rule.rate ?? 0),
      fixed_amount: toAmount(rule.fixed_amount ?? 0),
      appoint_value: toAmount(rule.appoint_value ?? 0),
    })),
  });

export const getAppointDetail = () =>
  postData<{ enabled?: unknown } | null>('/api/store/commission/appointDetail').then((data) =>
    Boolean(data?.enabled),
  );

export const saveAppoint = (enabled: boolean) =>
  postDone('/api/store/commission/appointForm', { enabled });

/**
 * The envelope as it came (the fetches read `code` and `data`); `data` is one of the three
 * accepted shapes, read with `commissionResults`.
 */
export const calcCommission = (request: ConsumeCalc | StoredValueCalc) =>
  post<unknown>('/api/store/commission/calc', request);

export const calcOpenCardCommission = (request: OpenCardCalc) =>
  post<unknown>('/api/store/commission/openCard', request);
