// Screens still to be built show NOT_AVAILABLE until their area lands.
import type { RouteRecordRaw } from 'vue-router';
import { DEFAULT_LAYOUT, NOT_AVAILABLE } from '../base';

const APPOINTMENT: RouteRecordRaw = {
  path: '/appointment',
  name: 'AppointmentLayout',
  component: DEFAULT_LAYOUT,
  redirect: { name: 'Appointment' },
  meta: { requiresAuth: true },
  children: [
    {
      path: '/appointment',
      name: 'Appointment',
      component: NOT_AVAILABLE,
      meta: { requiresAuth: true },
    },
  ],
};

export default APPOINTMENT;
