import { post } from './client';
import type { Paged } from './types';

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
  price: number | string;
  configured?: boolean;
}

export interface CommissionRule {
  id: number;
  job_id: number;
  job?: { id: number; name: string };
  configurable_type: ConfigurableType;
  configurable_id: number;
  type: CommissionWay;
  rate?: number | null;
  fixed_amount?: number | null;
  deduct_cost: boolean;
  share_out?: unknown;
  appoint_type: CommissionWay;
  appoint_value?: number | null;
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
  commission: number | string;
  appoint_commission: number | string;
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
    price: number;
    real_price: number;
    number: number;
    is_custom_price: 0 | 1;
    staffs: StaffChoice[];
  }[];
}

export interface StoredValueCalc {
  type: 'fast-stored';
  amount: number;
  staffs: StaffChoice[];
}

export interface OpenCardCalc {
  card: { id: number; price: number };
  staffs: StaffChoice[];
}

export const getConfiguredIds = (type: ConfigurableType) =>
  post<number[]>('/api/store/commission/configured', { type });

export const getConfigurable = (query: ConfigurableQuery) =>
  post<Paged<ConfigurableObject>>('/api/store/commission/configurable', query);

export const getCommissionDetail = (configurableType: ConfigurableType, configurableId: number) =>
  post<{ configs: CommissionRule[] }>('/api/store/commission/detail', {
    configurable_type: configurableType,
    configurable_id: configurableId,
    configs: [],
  });

export const saveCommission = (
  configurableType: ConfigurableType,
  configurableId: number,
  configs: CommissionRule[],
) =>
  post<null>('/api/store/commission/form', {
    configurable_type: configurableType,
    configurable_id: configurableId,
    configs,
  });

export const getAppointDetail = () =>
  post<{ enabled: boolean }>('/api/store/commission/appointDetail');

export const saveAppoint = (enabled: boolean) =>
  post<null>('/api/store/commission/appointForm', { enabled });

/** Answers one of the three accepted shapes; read it with `commissionResults`. */
export const calcCommission = (request: ConsumeCalc | StoredValueCalc) =>
  post<unknown>('/api/store/commission/calc', request);

export const calcOpenCardCommission = (request: OpenCardCalc) =>
  post<unknown>('/api/store/commission/openCard', request);
