import {
  BY_AMOUNT,
  BY_PERCENT,
  QUICK_PAYMENTS,
  type CommissionRule,
  type CommissionWay,
  type ConfigurableObject,
  type ConfigurableType,
} from '@/api/commission';
import type { Job } from '@/api/staff';

/** The rules of one object as the commission dialog edits them: one per job. */

/** Rates and amounts as the dialog's number fields hold them: empty for 0. */
export interface RuleEditor extends Omit<
  CommissionRule,
  'rate' | 'fixed_amount' | 'appoint_value'
> {
  jobName: string;
  rate?: number;
  fixed_amount?: number;
  appoint_value?: number;
}

export const WAY_OPTIONS: { value: CommissionWay; label: string }[] = [
  { value: BY_PERCENT, label: '按比例计算' },
  { value: BY_AMOUNT, label: '按固定金额' },
];

export const APPOINT_NOTE =
  ' 指定奖励：开单时勾选“指定”的员工，在正常提成之外额外获得奖励。固定提成按 元/次 × 服务数量 计算；按比例提成按 该员工业绩 × 比例 计算。 ';

/** Quick payments are paid only as a percentage. */
export function wayOptions(type: ConfigurableType) {
  return type === QUICK_PAYMENTS ? WAY_OPTIONS.slice(0, 1) : WAY_OPTIONS;
}

export function valueSuffix(way: CommissionWay): string {
  return way === BY_PERCENT ? ' %' : ' 元/次';
}

/** Empty or zero shows as an empty field. */
export function blankZero(value: unknown): number | undefined {
  const amount = Number(value);
  return value === null || value === '' || !Number.isFinite(amount) || amount === 0
    ? undefined
    : amount;
}

/** For every job in job order, its saved rule or a new one (percentage, no cost deduction). */
export function rulesForJobs(
  jobs: readonly Job[],
  saved: readonly CommissionRule[],
  type: ConfigurableType,
  id: number,
): RuleEditor[] {
  return jobs.map((job) => {
    const rule = saved.find((candidate) => candidate.job_id === job.id);
    const editor: RuleEditor = {
      id: rule?.id ?? 0,
      job_id: job.id,
      jobName: job.name,
      configurable_type: type,
      configurable_id: id,
      type: rule?.type === BY_AMOUNT ? BY_AMOUNT : BY_PERCENT,
      rate: blankZero(rule?.rate),
      fixed_amount: blankZero(rule?.fixed_amount),
      deduct_cost: Boolean(rule?.deduct_cost),
      share_out: rule?.share_out,
      appoint_type: rule?.appoint_type === BY_AMOUNT ? BY_AMOUNT : BY_PERCENT,
      appoint_value: blankZero(rule?.appoint_value),
    };
    if (type === QUICK_PAYMENTS) {
      editor.type = BY_PERCENT;
      editor.appoint_type = BY_PERCENT;
      editor.fixed_amount = undefined;
    }
    return editor;
  });
}

/** What the dialog posts: every rule, empty values as 0. */
export function rulesRequest(rules: readonly RuleEditor[]): CommissionRule[] {
  return rules.map((rule) => ({
    id: rule.id,
    job_id: rule.job_id,
    configurable_type: rule.configurable_type,
    configurable_id: rule.configurable_id,
    type: rule.type,
    rate: rule.rate ?? 0,
    fixed_amount: rule.fixed_amount ?? 0,
    deduct_cost: rule.deduct_cost,
    share_out: rule.share_out,
    appoint_type: rule.appoint_type,
    appoint_value: rule.appoint_value ?? 0,
  }));
}

/** The table rows of a kind: the one quick-payments row, or the objects marked configured. */
export function objectRows(
  type: ConfigurableType,
  objects: readonly ConfigurableObject[],
  configuredIds: readonly number[],
): ConfigurableObject[] {
  if (type === QUICK_PAYMENTS) {
    return [{ id: 1, name: '快速消费', price: '-', configured: configuredIds.includes(1) }];
  }
  return objects.map((object) => ({ ...object, configured: configuredIds.includes(object.id) }));
}
