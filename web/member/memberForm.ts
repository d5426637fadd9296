import type { FieldRule } from '@arco-design/web-vue';
import type { Member, MemberForm } from '@/api/member';

/** The member form's record, how it is filled from a member and what a save sends. */

export const MEMBER_NAME_MAX = 10;
export const MEMBER_MOBILE_MAX = 11;
export const MEMBER_NUMBER_MAX = 10;
export const MEMBER_REMARK_MAX = 10;

export const GENDER_MALE = '1';
export const GENDER_FEMALE = '2';

export interface MemberEditor {
  id?: number;
  avatar: string;
  name: string;
  gender: string;
  mobile: string;
  number: string;
  birthday: string;
  grade_id?: number;
  remark: string;
}

/** The keys copied from a member when the form opens on it, besides `id`. */
export const MEMBER_FORM_KEYS = [
  'avatar',
  'name',
  'gender',
  'mobile',
  'number',
  'birthday',
  'grade_id',
  'remark',
] as const satisfies readonly (keyof MemberEditor & keyof MemberForm)[];

export function emptyMemberForm(): MemberEditor {
  return {
    id: undefined,
    avatar: '',
    name: '',
    gender: GENDER_MALE,
    mobile: '',
    number: '',
    birthday: '',
    grade_id: undefined,
    remark: '',
  };
}

const text = (value: unknown): string =>
  value === undefined || value === null ? '' : String(value);

/**
 * The form of `record`: a record with an `id` gives the form its values, anything else a
 * blank form. A gender other than "1" or "2" shows as male, the form's default.
 */
export function memberFormFromRecord(record?: Partial<Member> | null): MemberEditor {
  const form = emptyMemberForm();
  if (!record?.id) return form;
  form.id = record.id;
  form.avatar = text(record.avatar);
  form.name = text(record.name);
  const gender = text(record.gender);
  form.gender = gender === GENDER_FEMALE ? GENDER_FEMALE : GENDER_MALE;
  form.mobile = text(record.mobile);
  form.number = text(record.number);
  form.birthday = text(record.birthday);
  const grade = Number(record.grade_id ?? record.grade?.id);
  form.grade_id = Number.isInteger(grade) && grade > 0 ? grade : undefined;
  form.remark = text(record.remark);
  return form;
}

/** The request of a save: `id` when editing, then the eight fields, texts trimmed. */
export function memberFormRequest(form: MemberEditor): MemberForm {
  const request: MemberForm = {
    name: form.name.trim(),
    mobile: form.mobile.trim(),
    avatar: form.avatar,
    gender: form.gender || GENDER_MALE,
    number: form.number.trim(),
    birthday: form.birthday || '',
    remark: form.remark.trim(),
  };
  if (form.grade_id) request.grade_id = form.grade_id;
  return form.id ? { id: form.id, ...request } : request;
}

const blank = (value: unknown) => typeof value !== 'string' || value.trim() === '';

export const memberFormRules: Record<string, FieldRule[]> = {
  name: [
    { required: true, message: '请输入会员姓名' },
    {
      validator: (value, callback) => callback(blank(value) ? '请输入会员姓名' : undefined),
    },
    { maxLength: MEMBER_NAME_MAX, message: `会员姓名最多${MEMBER_NAME_MAX}个字符` },
  ],
  mobile: [
    { required: true, message: '请输入会员手机号' },
    {
      validator: (value, callback) => callback(blank(value) ? '请输入会员手机号' : undefined),
    },
    { maxLength: MEMBER_MOBILE_MAX, message: `手机号最多${MEMBER_MOBILE_MAX}个字符` },
  ],
  number: [{ maxLength: MEMBER_NUMBER_MAX, message: `卡号最多${MEMBER_NUMBER_MAX}个字符` }],
  remark: [{ maxLength: MEMBER_REMARK_MAX, message: `备注最多${MEMBER_REMARK_MAX}个字符` }],
};
