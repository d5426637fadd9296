import type { DealLineStaff } from '@/api/deal';
import type { LineStaff } from '@/components/staff-select/useStaffAssignment';

/** A line's staff as a deal request sends them (the dialog's own bookkeeping left out). */
export function dealStaffs(staffs: readonly LineStaff[] | undefined): DealLineStaff[] {
  return (staffs ?? []).map((staff) => ({
    id: staff.id,
    name: staff.name,
    avatar: staff.avatar,
    job_id: staff.job_id,
    commission: staff.commission,
    is_manual: staff.is_manual,
    is_appoint: staff.is_appoint,
  }));
}
