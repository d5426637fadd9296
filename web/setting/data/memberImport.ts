import type { ImportResult } from '@/api/member';

/** What the member import sub-tab shows and checks. */

export const TEMPLATE_FILE_NAME = '会员导入模板.xlsx';

export const IMPORT_NOTE =
  '请下载固定模板填写后上传；手机号必填并作为去重依据，已存在的手机号或卡号会跳过，不会覆盖原有会员。';
export const IMPORT_HINT = '仅支持 .xlsx，单次最多 5000 行，请勿修改表头。';

/** The columns of the template and the rule of each, as the back end applies them. */
export const IMPORT_COLUMNS: readonly { title: string; rule: string }[] = [
  { title: '姓名', rule: '必填，最多 50 个字' },
  { title: '手机号', rule: '必填，11 位大陆手机号，同品牌下重复会跳过' },
  { title: '性别', rule: '男 / 女，可留空' },
  { title: '会员卡号/车牌号', rule: '选填，重复会跳过' },
  { title: '等级', rule: '选填，需与已有等级名称一致' },
  { title: '生日', rule: '选填，格式 YYYY-MM-DD' },
  { title: '余额', rule: '选填，数字，会记一笔手动增加流水' },
  {
    title: '次卡项目及次数',
    rule: '选填，格式「洗车:3;打蜡:2」，项目需与门店商品名称一致，多个用分号隔开',
  },
  { title: '备注', rule: '选填，最多 180 个字' },
];

export const NOT_XLSX = '仅支持 .xlsx 文件，请下载固定模板填写';
export const ONE_FILE_ONLY = '只能选择一个文件，请先移除已选择的文件';
export const NO_FILE = '请先选择填写好的 Excel 文件';
export const IMPORT_FAILED = '导入失败，请检查文件格式或稍后重试';
export const TEMPLATE_SAVED = '模板已下载';
export const TEMPLATE_FAILED = '模板下载失败，请检查登录状态后重试';

/** A name ending in ".xlsx", in any case. */
export function isXlsxName(name: string | undefined | null): boolean {
  return /\.xlsx$/i.test((name ?? '').trim());
}

export function doneMessage(result: ImportResult): string {
  return `导入完成，成功 ${result.created} 行`;
}

export function resultText(result: ImportResult): string {
  return `共 ${result.total} 行，成功 ${result.created} 行，跳过 ${result.skipped} 行，失败 ${result.failed} 行。`;
}

export function failureLines(result: ImportResult): string[] {
  return result.failures.map((failure) => `第 ${failure.row} 行：${failure.reason}`);
}

/** Warning when any row failed or was skipped, else success. */
export function resultStyle(result: ImportResult): 'warning' | 'success' {
  return result.failed > 0 || result.skipped > 0 ? 'warning' : 'success';
}

/** Hands `blob` to the browser as a download named `name`. */
export function saveBlob(blob: Blob, name: string): void {
  const url = URL.createObjectURL(blob);
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  link.style.display = 'none';
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 0);
}
