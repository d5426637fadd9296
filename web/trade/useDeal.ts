import { ref, shallowRef } from 'vue';
import { Message } from '@arco-design/web-vue';
import { emptyDealResult, type DealPoster, type DealResult, type TradeMember } from '@/api/deal';
import { adoptResultMember } from './tradeMember';
import { usePrintAfterTrade } from '@/receipt/printAfterTrade';
import { uuid } from './uuid';

/**
 * The calculate-then-submit routine every trade screen runs. The back end prices the whole
 * trade on every change (`submit` false); the confirmation sends the same request with
 * `submit` true. Only the newest calculation is ever shown: an answer that arrives after a
 * newer request was sent is dropped (the answer of a submission is the exception: the order
 * is written, so the screen takes it and the calculations still under way are dropped).
 *
 * A submission carries an `Idempotency-Key`: one key per confirmed trade, kept for as long as
 * the request stays the same, so pressing OK again after a failure or a lost answer gets the
 * order already written instead of a second one. A changed trade gets a new key; a written
 * order drops it.
 */
export interface DealOptions<Request> {
  /** The screen's deal endpoint. */
  post: DealPoster<Request>;
  /** The screen's request from its current state. */
  request: (submit: boolean) => Request;
  /** The trade's customer; takes the member the back end resolved. */
  member: TradeMember;
  /** The screen's own checks before a submission; false stops it (the check says why). */
  check?: () => boolean;
  /** After every answer shown (coupons and the like are read here). */
  onResult?: (result: DealResult) => void;
  /** The screen back to its starting state after an order was written. */
  reset: () => void;
  /** Said after an order was written. */
  successMessage: string;
}

export function useDeal<Request>(options: DealOptions<Request>) {
  const result = shallowRef<DealResult>(emptyDealResult());
  const loading = ref(false);
  const dialogVisible = ref(false);
  const print = usePrintAfterTrade();
  let sequence = 0;
  let pendingSubmission: { key: string; body: string } | undefined;

  /** The key of this submission: the same while the request is the same. */
  function keyFor(body: Request): string {
    const text = JSON.stringify(body);
    if (pendingSubmission?.body !== text) pendingSubmission = { key: uuid(), body: text };
    return pendingSubmission.key;
  }

  /**
   * Prices the trade (`submit` false) or writes it (`submit` true); `dialog` shows or hides the
   * confirmation dialog first. Answers whether the answer was taken: false for a failure or a
   * stale answer.
   */
  async function calculate(submit = false, dialog?: boolean): Promise<boolean> {
    if (dialog !== undefined) dialogVisible.value = dialog;
    const ticket = ++sequence;
    loading.value = true;
    let answer: DealResult;
    try {
      const body = options.request(submit);
      answer = await options.post(body, submit ? keyFor(body) : undefined);
    } catch {
      // The client has shown the message; the screen keeps its state.
      if (ticket === sequence) loading.value = false;
      return false;
    }
    // A written order is never dropped: it outdates whatever calculation started meanwhile.
    if (submit) sequence += 1;
    else if (ticket !== sequence) return false;
    loading.value = false;
    result.value = answer;
    adoptResultMember(options.member, answer);
    options.onResult?.(answer);
    if (submit) await written(answer);
    return true;
  }

  async function written(answer: DealResult): Promise<void> {
    pendingSubmission = undefined;
    result.value = emptyDealResult();
    options.reset();
    dialogVisible.value = false;
    Message.success({ content: options.successMessage, closable: true });
    if (print.wantPrint.value) await print.printByOrderId(Number(answer.order_id) || 0);
  }

  /** "开单并收款" (after the footer's printer check): fresh figures in the confirmation dialog. */
  function openConfirm(): Promise<boolean> {
    return calculate(false, true);
  }

  /** The dialog's OK (and the quick amount's Enter): the screen's checks, then the order. */
  async function submit(): Promise<boolean> {
    if (options.check && !options.check()) return false;
    return calculate(true);
  }

  /**
   * Figures set by the screen without asking (nothing left to price): a calculation still
   * under way is dropped so that its answer cannot overwrite them.
   */
  function showWithoutAsking(patch: Partial<DealResult>): void {
    sequence += 1;
    loading.value = false;
    result.value = { ...result.value, ...patch };
  }

  return { result, loading, dialogVisible, calculate, openConfirm, submit, showWithoutAsking };
}

export type Deal = ReturnType<typeof useDeal>;
